// veltrane-thumbnailer -s SIZE INPUT OUTPUT: the loading screen of a ZX Spectrum image as a PNG
// thumbnail, called by file managers through the freedesktop thumbnailer convention. No picture
// and a non-zero status where the image has no screen (the file manager keeps its icon).
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "DisplayText.h"
#include "HostPath.h"
#include "ReportUnitError.h"
#include "SafeWriter.h"
#include "Thumbnail.h"
#include "Vars.h"

#ifndef VELTRANE_VERSION
// A build that defines the version itself keeps its own value; this one only lets the code compile
// without it.
#define VELTRANE_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kProgram = "veltrane-thumbnailer";
// These values are the exit statuses that the usage text promises, so the two have to change
// together.
constexpr int kWritten = 0;
constexpr int kNoThumbnail = 1;
constexpr int kUsage = 2;

// The limit of 4096 is written out here, while sizeOf() enforces kLargestSize; a change of one
// needs the other.
constexpr const char* kUsageText = "Usage: veltrane-thumbnailer -s SIZE INPUT OUTPUT\n"
                                   "       veltrane-thumbnailer --help | --version\n"
                                   "Writes the loading screen of a ZX Spectrum image (TRD, FDI, SCL, Hobeta, TD0,\n"
                                   "IMD, DSK, TAP, SPC, TZX, or an archive that holds one) as a PNG thumbnail of at\n"
                                   "most SIZE x SIZE pixels, as a file manager asks of a thumbnailer. The loading\n"
                                   "screen is the one that veltrane-ls --screen IMAGE shows: on a tape its first\n"
                                   "Bytes file of 6912 bytes, or a block of 6912 bytes without a header after a\n"
                                   "program; on a disk its first screen file, else its first code file of 6912\n"
                                   "bytes; in an archive, that of its first image with one. The 256 x 192 screen\n"
                                   "(without a border) keeps its 4:3: it is enlarged by whole multiples without\n"
                                   "smoothing, and made smaller by area averaging.\n"
                                   "\n"
                                   "  -s, --size SIZE    the largest width and height, 1 to 4096 pixels\n"
                                   "  INPUT              the image: a path, or a file:// URI\n"
                                   "  OUTPUT             the PNG to write; a file there is replaced, whole or not\n"
                                   "                     at all, and never the image itself\n"
                                   "  -h, --help         show this text\n"
                                   "  --version          show the version\n"
                                   "\n"
                                   "Exit status: 0 the thumbnail was written; 1 the image has no loading screen\n"
                                   "that reads whole (on a tape with its checksum right), could not be read, or the\n"
                                   "PNG could not be written: nothing is written then; 2 the command line was not\n"
                                   "understood.\n";

// Each report on one line of stderr, for the file manager's log.
class LineSink : public veltrane::ReportSink {
public:
    // Holds the input as it was typed, before a URI is decoded, so that the log names what the
    // caller passed.
    explicit LineSink(std::string input) : m_input(std::move(input)) {}
    void report(const veltrane::Report& report) override
    {
        // Empty lines are dropped and the rest joined by single spaces: the lines "A", "" and "B"
        // become "A B".
        std::string line;
        for (const std::string& part : veltrane::reportLines(report.text)) {
            if (!part.empty())
                line += (line.empty() ? "" : " ") + part;
        }
        say(report.kind == veltrane::DialogType::Warning ? "warning" : "error", line);
    }
    void say(const char* kind, const std::string& text) const
    {
        std::fprintf(stderr, "%s: %s: %s: %s\n", kProgram, veltrane::escapeControls(m_input).c_str(), kind,
                     text.c_str());
    }

private:
    std::string m_input;
};

// Returns the status as well as printing, so that run() can leave with one statement.
int usageError(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s; try 'veltrane-thumbnailer --help'\n", kProgram,
                 veltrane::escapeControls(problem).c_str());
    return kUsage;
}

// The -1 for anything but a hexadecimal digit is what inputPath() takes as a broken escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A path as it is given, or the path of a local file:// URI with its %XX escapes undone. False
// for a URI of another host or scheme, or a broken escape.
bool inputPath(std::string_view given, std::string& path)
{
    constexpr std::string_view kScheme = "file://";
    // Text without this exact prefix is a path as it stands, and a % in it is left alone, so a
    // file named "a%20b" can be given directly.
    if (given.substr(0, kScheme.size()) != kScheme) {
        path = std::string(given);
        return true;
    }
    std::string_view rest = given.substr(kScheme.size());
    constexpr std::string_view kLocalhost = "localhost";
    if (rest.substr(0, kLocalhost.size()) == kLocalhost)
        rest.remove_prefix(kLocalhost.size());
    if (rest.empty() || rest.front() != '/')
        return false;
    path.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie within the text, so a URI that ends in "%4" is refused without
        // reading past its end. "%41" gives 4 * 16 + 1 = 65, the letter A.
        const int high = i + 2 < rest.size() ? hexDigit(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hexDigit(rest[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        path += static_cast<char>(high * 16 + low);
        // Steps over the two digits, and the loop steps over the % itself. Decoded characters are
        // not looked at again, so "%2541" gives "%41".
        i += 2;
    }
    return true;
}

bool sizeOf(std::string_view text, int& size)
{
    // At most four characters, all digits, keep std::stoi from throwing or overflowing. The length
    // counts leading zeros: "0096" is 96, but "04096" is refused.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    size = std::stoi(std::string(text));
    return size >= 1 && size <= thumbnail::kLargestSize;
}

// The whole command line is checked before any file is touched, so a usage error leaves the output
// as it was.
int run(const std::vector<std::string>& args)
{
    int size = 0;
    bool sizeGiven = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as files, and so does everything after "--",
        // which lets a file name begin with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsageText, stdout);
            // Output is buffered, so a failed write may show only at the flush; the status then
            // tells the caller that the text was lost.
            return std::fflush(stdout) == 0 ? kWritten : kNoThumbnail;
        } else if (arg == "--version") {
            std::printf("%s %s\n%s\n%s\n", kProgram, VELTRANE_VERSION, Vars::CopyrightLine, Vars::LicenseLine);
            return std::fflush(stdout) == 0 ? kWritten : kNoThumbnail;
        } else if (arg == "-s" || arg == "--size") {
            if (i + 1 == args.size())
                return usageError(arg + " needs a size in pixels");
            // The increment takes the value out of the loop's way, and the message below then
            // names that same argument. When the option is repeated, the last size counts.
            if (!sizeOf(args[++i], size))
                return usageError("the size is a number of pixels from 1 to " +
                                  std::to_string(thumbnail::kLargestSize) + ", not '" + args[i] + "'");
            sizeGiven = true;
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }
    if (!sizeGiven)
        return usageError("no size given (-s SIZE)");
    if (files.size() != 2)
        return usageError("an INPUT image and an OUTPUT file are wanted, not " + std::to_string(files.size()) +
                          (files.size() == 1 ? " file" : " files"));

    // The sink is in place before the image is read, so reports made while loading and while
    // writing both reach stderr. It is declared before the guard and so outlives it.
    LineSink sink(files[0]);
    veltrane::ScopedReportSink guard(sink);
    std::string input;
    if (!inputPath(files[0], input)) {
        sink.say("error", "only a path or a file:// URI of this computer is read");
        return kNoThumbnail;
    }
    std::string png;
    std::string problem;
    // The PNG is complete in memory before the output folder is opened, so an image without a
    // screen leaves an existing output untouched.
    if (!thumbnail::MakeThumbnail(input, size, png, problem)) {
        // An empty problem means that there is nothing to add to what the reports have said.
        if (!problem.empty())
            sink.say("error", veltrane::escapeControls(problem));
        return kNoThumbnail;
    }
    // The file manager names the output, which may be there already: it is replaced whole, by a
    // new file renamed over it, or left as it was; the image itself is never replaced.
    const std::string& output = files[1];
    extraction::OutputFolder folder;
    // Creation of the folder is not asked for, so an output in a missing folder ends with status
    // 1.
    if (!folder.open(veltrane::FolderPrefix(output)))
        return kNoThumbnail;
    folder.protect(extraction::IdentityOf(input));
    const std::string name = extraction::HostNameToUtf8(veltrane::FileNamePart(output));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    return folder.write(name, bytes, png.size(), true) ? kWritten : kNoThumbnail;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // An exception that left main would end the process abnormally; caught here, it becomes a line
    // on stderr and the status for no thumbnail.
    try {
        return run(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kNoThumbnail;
    }
}
