// The programs only read: no source file that goes into them opens a file for writing, except the
// settings backend, whose INI file is the one file the program writes, and the writer of extracted
// records, which makes new files in a folder the user chose and never opens one that exists.
//
//   write-open-scan SOURCE_ROOT   scans every C++ source under the root, build folders aside;
//                                 lists each write-mode open and fails when there is one
//   write-open-scan --self-test   checks the scanner on snippets and on a small tree of its own
//
// Built and run by scripts/lint.sh with the standard library only, so the check needs no build.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Top-level folders whose code never goes into the programs: it writes fixtures, measurements,
// corpora or this scan's own snippets on purpose.
const char* const kNotProgramFolders[] = {"tests", "bench", "fuzz", "scripts"};

// Files allowed to write, relative to the source root, as prefixes. Each must match a source,
// so that an allowance left behind by a move shows.
const char* const kAllowedWriters[] = {
    "ui/main/Settings", // the settings backend: the one file the program writes
    // The unnamed files that an archive's member is inflated into (a memfd, O_TMPFILE in the
    // temporary folder, or a file there that mkstemp makes and unlinks at once): written by the
    // archive reader through the descriptor it is given, never a file of the user's. This one
    // source only: the reader itself opens nothing.
    "archive/MemberFiles.cpp",
    // The copy of a disk container that libdsk is handed where no sealed memfd can be had: a new
    // file (O_EXCL | O_NOFOLLOW) in a private folder that mkdtemp has just made, removed with it.
    "media/SealedCopy.cpp",
    "cli/samples/",       // a build-time tool that writes the bundled sample images; not part of the lister
    "assets/pakbuild/",   // a build-time tool that writes the picture package; not part of the window
    "packaging/iconpng/", // a build-time tool that writes the theme icons; not part of the window
    "imagebuilders/",     // writes the images it builds into temporary folders; linked by no program
    // Extracted records: each a new file made with O_EXCL | O_NOFOLLOW (CREATE_NEW on Windows)
    // under a temporary name, then renamed; an existing file is never opened, and the image's own
    // name is refused, so no image is ever opened for writing or replaced.
    "extract/SafeWriter.cpp",
};

// Source text with comments removed; string and character literals are kept, since a mode
// string such as "wb" is what gives a write away.
std::string withoutComments(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    const std::size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            while (i < n && source[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            const std::size_t end = source.find("*/", i + 2);
            // Keep the line breaks, so that findings after the comment name their true line.
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            out += ' ';
            out.append(static_cast<std::size_t>(std::count(source.begin() + static_cast<long>(i),
                                                           source.begin() + static_cast<long>(stop), '\n')),
                       '\n');
            i = stop;
        } else if (c == 'R' && i + 1 < n && source[i + 1] == '"') {
            // A raw string: R"delim( ... )delim"
            const std::size_t open = source.find('(', i + 2);
            if (open == std::string::npos) {
                out += source.substr(i);
                break;
            }
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            const std::size_t stop = end == std::string::npos ? n : end + close.size();
            out += source.substr(i, stop - i);
            i = stop;
        } else if (c == '"' || c == '\'') {
            const std::size_t start = i++;
            while (i < n && source[i] != c && source[i] != '\n') {
                if (source[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            out += source.substr(start, std::min(i, n) - start);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct Finding {
    int line;
    std::string what;
};

// Every way a C++ or Qt or POSIX or Win32 program opens a file for writing or changes one in place.
std::vector<Finding> writeOpens(const std::string& source)
{
    static const std::vector<std::pair<std::regex, std::string>> patterns = {
        {std::regex(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)"), "POSIX write flag"},
        {std::regex(R"(\b(basic_)?(ofstream|fstream|wofstream|wfstream)\b)"), "writing file stream"},
        {std::regex(
             R"(\b(QIODevice|QFile|QFileDevice|QIODeviceBase)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"),
         "Qt write open mode"},
        {std::regex(R"(\bQSaveFile\b)"), "QSaveFile"},
        {std::regex(
             R"(\b(GENERIC_WRITE|GENERIC_ALL|FILE_GENERIC_WRITE|FILE_WRITE_DATA|FILE_APPEND_DATA|CREATE_ALWAYS|CREATE_NEW|OPEN_ALWAYS|TRUNCATE_EXISTING)\b)"),
         "Win32 write access"},
        {std::regex(R"(\b(creat|ftruncate|truncate|resize_file|copy_file)\s*\()"), "call that writes a file"},
        {std::regex(R"(\bPROT_WRITE\b)"), "writable mapping"},
        {std::regex(R"(\b(fopen|freopen|_wfopen|fopen_s|_fsopen)\s*\([^;]*,\s*L?"[^"]*[wa+][^"]*")"),
         "fopen with a write mode"},
    };
    std::vector<Finding> found;
    const std::string text = withoutComments(source);
    for (const auto& [pattern, what] : patterns) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            const auto at = static_cast<long>(it->position());
            const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
            found.push_back({line, what + ": " + it->str()});
        }
    }
    return found;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

const char* allowance(const std::string& relative)
{
    for (const char* prefix : kAllowedWriters) {
        if (startsWith(relative, prefix))
            return prefix;
    }
    return nullptr;
}

bool isSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" || ext == ".cxx" || ext == ".mm" ||
           ext == ".c";
}

// A build folder: any folder CMake configured, and by name the build folders the scripts and
// presets use, even before their first configure.
bool isBuildFolder(const fs::path& folder, bool topLevel)
{
    std::error_code ignored;
    if (fs::exists(folder / "CMakeCache.txt", ignored))
        return true;
    return topLevel && startsWith(folder.filename().string(), "build");
}

bool skippedFolder(const fs::path& folder, bool topLevel)
{
    const std::string name = folder.filename().string();
    if (startsWith(name, "."))
        return true;
    if (isBuildFolder(folder, topLevel))
        return true;
    if (topLevel) {
        for (const char* other : kNotProgramFolders) {
            if (name == other)
                return true;
        }
    }
    return false;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ScanResult {
    int scanned = 0;
    std::vector<std::string> problems;
    std::vector<std::string> unusedAllowances;
};

ScanResult scanTree(const fs::path& root)
{
    ScanResult result;
    std::vector<std::string> usedAllowances;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        if (entry.is_directory()) {
            if (skippedFolder(entry.path(), it.depth() == 0))
                it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file() || !isSource(entry.path()))
            continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        ++result.scanned;
        if (const char* prefix = allowance(relative)) {
            usedAllowances.emplace_back(prefix);
            continue;
        }
        for (const Finding& finding : writeOpens(readAll(entry.path())))
            result.problems.push_back(relative + ":" + std::to_string(finding.line) + ": " + finding.what);
    }
    for (const char* prefix : kAllowedWriters) {
        if (std::find(usedAllowances.begin(), usedAllowances.end(), prefix) == usedAllowances.end())
            result.unusedAllowances.emplace_back(prefix);
    }
    std::sort(result.problems.begin(), result.problems.end());
    return result;
}

int scan(const fs::path& root)
{
    if (!fs::is_directory(root)) {
        std::cerr << "write-open-scan: " << root.string() << " is not a folder\n";
        return 2;
    }
    const ScanResult result = scanTree(root);
    bool ok = true;
    if (result.scanned < 20) {
        std::cerr << "write-open-scan: only " << result.scanned << " sources under " << root.string()
                  << "; is it the source tree?\n";
        ok = false;
    }
    if (!result.problems.empty()) {
        std::cerr << "write-open-scan: write opens outside the allowed writers:\n";
        for (const std::string& problem : result.problems)
            std::cerr << "  " << problem << "\n";
        ok = false;
    }
    for (const std::string& prefix : result.unusedAllowances) {
        std::cerr << "write-open-scan: the allowed writer " << prefix
                  << " matches no source; remove it or correct its path\n";
        ok = false;
    }
    if (ok)
        std::cout << "ok   no write-mode open in " << result.scanned << " program sources\n";
    return ok ? 0 : 1;
}

// ---- the scanner's own check ----

struct Snippet {
    const char* code;
    bool writes;
};

const Snippet kSnippets[] = {
    {"int fd = ::open(p, O_RDONLY | O_CLOEXEC);", false},
    {"int fd = ::open(p, O_WRONLY);", true},
    {"open(p, O_RDWR | O_CREAT, 0644);", true},
    {"std::ifstream in(path);", false},
    {"std::ofstream out(path);", true},
    {"std::fstream both(path);", true},
    {"file.open(QIODevice::ReadOnly);", false},
    {"file.open(QIODevice::WriteOnly | QIODevice::Truncate);", true},
    {"f.open(QFile::ReadWrite);", true},
    {"QSaveFile save(name);", true},
    {"FILE* f = fopen(name, \"rb\");", false},
    {"FILE* f = fopen(name, \"wb\");", true},
    {"FILE* f = fopen(name, \"r+b\");", true},
    {"fopen(name, \"a\");", true},
    {"CreateFileA(n, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);", false},
    {"CreateFileA(n, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);", true},
    {"// never std::ofstream here\nint x;", false},
    {"/* O_WRONLY would be wrong */ int y;", false},
    {"const char* s = \"a // b\"; std::ofstream o(s);", true},
    {"::ftruncate(fd, 0);", true},
    {"mmap(0, n, PROT_READ, MAP_PRIVATE, fd, 0);", false},
};

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("write-open-scan-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error))
                m_path = candidate;
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return m_path; }
    void write(const std::string& relative, const std::string& text) const
    {
        const fs::path file = m_path / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    fs::path m_path;
};

int selfTest()
{
    int failures = 0;
    for (const Snippet& snippet : kSnippets) {
        if (writeOpens(snippet.code).empty() == snippet.writes) {
            std::cerr << "self-test: " << (snippet.writes ? "missed a write in: " : "took for a write: ")
                      << snippet.code << "\n";
            ++failures;
        }
    }

    const std::vector<Finding> lines = writeOpens("int a;\n/* one\n   two */\nstd::ofstream out(p);\n");
    if (lines.size() != 1 || lines[0].line != 4) {
        std::cerr << "self-test: a write after a comment of several lines is not reported on line 4\n";
        ++failures;
    }

    // A tree where only a program source's write counts: build folders, folders outside the
    // programs and the allowed writers are passed over, and every allowance is found.
    ScratchFolder tree;
    if (tree.path().empty()) {
        std::cerr << "self-test: cannot create a scratch folder\n";
        return 1;
    }
    const std::string writer = "std::ofstream out(path);\n";
    const std::string reader = "std::ifstream in(path);\n";
    for (int i = 0; i < 20; ++i)
        tree.write("media/Reader" + std::to_string(i) + ".cpp", reader);
    tree.write("media/Sneaky.cpp", "int a;\n" + writer);
    tree.write("media/deeper/Note.txt", writer);
    tree.write("build/gen/Moc.cpp", writer);
    tree.write("build-asan/gen/Moc.cpp", writer);
    tree.write("out/CMakeCache.txt", "");
    tree.write("out/gen/Moc.cpp", writer);
    tree.write(".git/hooks/Hook.cpp", writer);
    tree.write("tests/core/FixtureTest.cpp", writer);
    // One writing source under every allowance, named so that each prefix matches it.
    for (const char* prefix : kAllowedWriters)
        tree.write(std::string(prefix) + "Writer.cpp", writer);
    const ScanResult result = scanTree(tree.path());
    const std::vector<std::string> expected = {"media/Sneaky.cpp:2: writing file stream: ofstream"};
    if (result.problems != expected) {
        std::cerr << "self-test: the scratch tree gave " << result.problems.size() << " findings instead of "
                  << "the one in media/Sneaky.cpp:\n";
        for (const std::string& problem : result.problems)
            std::cerr << "  " << problem << "\n";
        ++failures;
    }
    if (!result.unusedAllowances.empty()) {
        std::cerr << "self-test: allowances reported missing although each has its file\n";
        ++failures;
    }

    fs::remove(tree.path() / (std::string(kAllowedWriters[0]) + "Writer.cpp"));
    const ScanResult stale = scanTree(tree.path());
    if (stale.unusedAllowances != std::vector<std::string>{kAllowedWriters[0]}) {
        std::cerr << "self-test: an allowance whose file is gone is not reported\n";
        ++failures;
    }

    if (failures == 0)
        std::cout << "ok   the write-open scanner passes its self-test (" << std::size(kSnippets) << " snippets)\n";
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument.empty() || argument == "--help") {
        std::cerr << "usage: write-open-scan SOURCE_ROOT | --self-test\n";
        return 2;
    }
    try {
        return argument == "--self-test" ? selfTest() : scan(argument);
    } catch (const std::exception& error) {
        std::cerr << "write-open-scan: " << error.what() << "\n";
        return 2;
    }
}
