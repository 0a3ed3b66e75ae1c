// veltrane-pakbuild: turns the text artwork sources into Windows BMP and ICO pictures and packs
// them into one package in the Quake PAK layout.
//
//   veltrane-pakbuild -o newpak1.pak [--extract FOLDER] SOURCE...
//
// A source holds one picture:
//
//   picture Glyphs/c16/SortUp.bmp       resource path; .bmp or .ico picks the container
//   colour . FF00FF key                 a grid character, its RGB colour, any words of legend
//   transparent .                       icons: pixels of this character are masked out
//   key top-left                        bitmaps: this corner must hold the transparent character
//   image 16 16 4                       width, height, bits per pixel (4, 8 or 24)
//   ................                    then exactly `height` rows of `width` characters
//
// Bitmaps have one image; icons have one or more. Lines starting with # are comments.
// 4-bit images may only use the sixteen colours of the Windows palette.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The ordering exists so that a colour can be the key of a std::map, as in paletteFor, and
// equality serves std::find in the Windows palette and the key colour check. Both compare all
// three channels, so two colours count as one only when they match exactly.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The sixteen colours of the Windows palette, in the order of a 4-bit DIB's colour table.
const std::array<Rgb, 16> windowsPalette{{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// Once readSource has returned, `rows` holds exactly `height` strings of exactly `width`
// characters, each of them in the picture's legend. The encoders index rows and look up colours
// without further checks on the strength of that.
struct Image {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<std::string> rows; // top row first, as drawn in the source
};

// One parsed source. readSource fills and validates it, and the encoders then only read it.
struct Picture {
    std::string sourceName;
    std::string resourceName;
    std::map<char, Rgb> legend;
    // Zero stands for no transparent character. An icon must have one; a bitmap needs one only
    // when it has a key line.
    char transparent = 0;
    // Empty when the source has no key line, and then no corner is checked.
    std::string keyCorner;
    std::vector<Image> images;
    // The match is case-sensitive and needs something before the extension, so ".ico" alone is no
    // icon. readSource refuses names that end in neither .ico nor .bmp, so later code can treat
    // whatever is not an icon as a bitmap.
    bool isIcon() const { return resourceName.size() > 4 && resourceName.substr(resourceName.size() - 4) == ".ico"; }
};

// An error tied to a place in a source, worded like "sortup.txt:7: unknown word 'size'". It
// derives from std::runtime_error, so the one handler in main prints it along with the errors that
// have no line number.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& source, int line, const std::string& what)
        : std::runtime_error(source + ":" + std::to_string(line) + ": " + what)
    {
    }
};

// Appends the low 16 bits, low byte first, whatever the byte order of the machine; higher bits are
// dropped.
void putU16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Appends four bytes, low byte first: 246 becomes F6 00 00 00.
void putU32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// Overwrites four bytes already in the buffer, in the byte order of putU32. It does not grow the
// buffer, so `at` + 4 must not exceed its size.
void setU32(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Leaves `colour` untouched when it returns false.
bool parseHexColour(const std::string& text, Rgb& colour)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // The test above admits six hex digits and nothing else, so stoul can neither throw nor exceed
    // FFFFFF. The narrowing casts then pick out the channels: FF8000 gives FF, 80 and 00.
    const unsigned long value = std::stoul(text, nullptr, 16);
    colour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value)};
    return true;
}

// Reads line by line in two modes: while an image still lacks rows, each line is taken as pixels;
// otherwise its first word selects a directive. Checks that need a single line are made at once,
// and those that depend on the whole source wait until the loop has ended. Any failure throws, so
// a returned picture has passed them all.
Picture readSource(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    Picture picture;
    picture.sourceName = path;
    std::string line;
    int lineNo = 0;
    Image* open = nullptr; // the image whose rows are being read
    while (std::getline(in, line)) {
        ++lineNo;
        // Accepts sources with CRLF line ends; a carriage return left in place would make each row
        // one character too wide.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // This comes before the comment and blank line handling, so a row may start with # when
        // that is a legend character. For the same reason a blank line or a comment between rows
        // is an error.
        if (open && static_cast<int>(open->rows.size()) < open->height) {
            if (static_cast<int>(line.size()) != open->width)
                throw SourceError(path, lineNo,
                                  "row of " + std::to_string(line.size()) + " characters, expected " +
                                      std::to_string(open->width));
            // Characters are checked as the rows arrive, so a colour line must stand above the
            // first image that uses its character.
            for (char c : line)
                if (!picture.legend.count(c))
                    throw SourceError(path, lineNo, std::string("character '") + c + "' is not in the legend");
            open->rows.push_back(line);
            continue;
        }
        // Cleared before another image can be added, because push_back may move the vector's
        // elements and leave the old pointer dangling.
        open = nullptr;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "picture") {
            // A package directory entry gives the name 56 bytes, so 55 characters leave at least
            // one zero to end it.
            if (!(words >> picture.resourceName) || picture.resourceName.size() > 55)
                throw SourceError(path, lineNo, "picture needs a resource path of at most 55 characters");
        } else if (word == "colour") {
            // Words are split at white space, so a space can never become a legend character.
            // Anything after the colour is left unread, which is what lets a line carry a free
            // description.
            std::string ch, hex;
            Rgb colour;
            if (!(words >> ch >> hex) || ch.size() != 1 || !parseHexColour(hex, colour))
                throw SourceError(path, lineNo, "colour needs one character and RRGGBB");
            if (picture.legend.count(ch[0]))
                throw SourceError(path, lineNo, "character '" + ch + "' is in the legend twice");
            picture.legend[ch[0]] = colour;
        } else if (word == "transparent") {
            std::string ch;
            // The character has to be in the legend already, so this line must follow its colour
            // line.
            if (!(words >> ch) || ch.size() != 1 || !picture.legend.count(ch[0]))
                throw SourceError(path, lineNo, "transparent needs a character of the legend");
            picture.transparent = ch[0];
        } else if (word == "key") {
            if (!(words >> picture.keyCorner) ||
                (picture.keyCorner != "top-left" && picture.keyCorner != "bottom-left"))
                throw SourceError(path, lineNo, "key is top-left or bottom-left");
        } else if (word == "image") {
            Image image;
            // The lower bound of 1 guarantees that every image has a first row and a first
            // character, which the corner check relies on. The upper bound of 256 is the largest
            // side an icon directory entry can express.
            if (!(words >> image.width >> image.height >> image.bits) || image.width < 1 || image.width > 256 ||
                image.height < 1 || image.height > 256 || (image.bits != 4 && image.bits != 8 && image.bits != 24))
                throw SourceError(path, lineNo, "image needs width and height (1 to 256) and bits (4, 8 or 24)");
            picture.images.push_back(image);
            open = &picture.images.back();
        } else {
            throw SourceError(path, lineNo, "unknown word '" + word + "'");
        }
    }
    // `open` stays set when the file ends right after the last row, so the row count, not the
    // pointer, tells whether the image is complete.
    if (open && static_cast<int>(open->rows.size()) < open->height)
        throw SourceError(path, lineNo, "the last image has too few rows");
    if (picture.resourceName.empty())
        throw SourceError(path, lineNo, "no picture line");
    const bool bitmap =
        picture.resourceName.size() > 4 && picture.resourceName.substr(picture.resourceName.size() - 4) == ".bmp";
    if (!bitmap && !picture.isIcon())
        throw SourceError(path, lineNo, "the resource path must end in .bmp or .ico");
    if (picture.images.empty() || (bitmap && picture.images.size() != 1))
        throw SourceError(path, lineNo, "a bitmap has one image, an icon at least one");
    if (picture.isIcon() && !picture.transparent)
        throw SourceError(path, lineNo, "an icon needs a transparent character");
    if (!picture.keyCorner.empty()) {
        // Only the first image is examined, also for an icon with several. Its rows are complete
        // by now, so taking the front and back is valid.
        const Image& image = picture.images.front();
        const char corner = picture.keyCorner == "top-left" ? image.rows.front().front() : image.rows.back().front();
        if (!picture.transparent || corner != picture.transparent)
            throw SourceError(path, lineNo, "the " + picture.keyCorner + " pixel must be the transparent character");
        // A key colour that also appears as artwork would punch holes into it.
        const Rgb key = picture.legend.at(picture.transparent);
        for (const auto& [ch, colour] : picture.legend)
            if (ch != picture.transparent && colour == key)
                throw SourceError(path, lineNo, std::string("character '") + ch + "' has the transparent colour");
    }
    return picture;
}

// The colour table of an image and each grid character's index in it.
struct Palette {
    std::vector<Rgb> colours;
    std::map<char, std::uint8_t> index;
};

// Builds the table from the characters the image really uses, so unused legend entries take no
// place in an 8-bit table. For 24 bits both members stay empty, and dibBody then writes no table
// and takes colours straight from the legend. Its errors carry no line number, as they concern an
// image as a whole.
Palette paletteFor(const Picture& picture, const Image& image)
{
    Palette palette;
    std::set<char> used;
    for (const auto& row : image.rows)
        used.insert(row.begin(), row.end());
    if (image.bits == 4) {
        // All sixteen entries are written even if few are used, which keeps the table at the 64
        // bytes that bmpFile counts on.
        palette.colours.assign(windowsPalette.begin(), windowsPalette.end());
        for (char c : used) {
            const auto it = std::find(windowsPalette.begin(), windowsPalette.end(), picture.legend.at(c));
            if (it == windowsPalette.end())
                throw std::runtime_error(picture.sourceName + ": character '" + c +
                                         "' is not one of the sixteen Windows colours");
            palette.index[c] = static_cast<std::uint8_t>(it - windowsPalette.begin());
        }
    } else if (image.bits == 8) {
        // Characters with equal colours share one entry. The set is walked in sorted order, so the
        // same source gives the same indices on each run.
        std::map<Rgb, std::uint8_t> seen;
        for (char c : used) {
            const Rgb colour = picture.legend.at(c);
            auto it = seen.find(colour);
            if (it == seen.end()) {
                if (palette.colours.size() == 256)
                    throw std::runtime_error(picture.sourceName + ": more than 256 colours in an 8-bit image");
                it = seen.emplace(colour, static_cast<std::uint8_t>(palette.colours.size())).first;
                palette.colours.push_back(colour);
            }
            palette.index[c] = it->second;
        }
        palette.colours.resize(256); // a full table reads everywhere, also where biClrUsed is ignored
    }
    return palette;
}

// Bytes in one row, rounded up to a multiple of four as the DIB layout requires. For 17 pixels of
// 4 bits, 68 + 31 = 99, 99 / 32 = 3, and 3 * 4 = 12 bytes.
std::size_t rowStride(int width, int bits)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// BITMAPINFOHEADER, colour table and bottom-up pixel rows; `heightField` is doubled in icons.
Bytes dibBody(const Picture& picture, const Image& image, int heightField, std::size_t extraImageBytes)
{
    const Palette palette = paletteFor(picture, image);
    const std::size_t stride = rowStride(image.width, image.bits);
    Bytes out;
    putU32(out, 40);
    putU32(out, static_cast<std::uint32_t>(image.width));
    putU32(out, static_cast<std::uint32_t>(heightField));
    putU16(out, 1);
    putU16(out, static_cast<unsigned>(image.bits));
    putU32(out, 0); // BI_RGB
    // The size covers the pixel rows and, for an icon, the mask that icoFile appends after this
    // body: 128 + 64 = 192 for a 16 by 16 icon of 4 bits.
    putU32(out, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(image.height) + extraImageBytes));
    putU32(out, 2835); // 72 dpi
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    for (const Rgb& c : palette.colours) {
        // DIB colours are stored blue, green, red; a table entry has a fourth byte, which stays
        // zero.
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        const std::string& row = image.rows[static_cast<std::size_t>(y)];
        // Starting from zeros fills the padding at the row's end and lets the 4-bit case combine
        // two pixels into a byte with OR.
        Bytes line(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            const char c = row[static_cast<std::size_t>(x)];
            const auto ux = static_cast<std::size_t>(x);
            if (image.bits == 24) {
                // Masked icon pixels are black so that the XOR image leaves the screen alone.
                const Rgb rgb = (picture.isIcon() && c == picture.transparent) ? Rgb{} : picture.legend.at(c);
                line[3 * ux] = rgb.b;
                line[3 * ux + 1] = rgb.g;
                line[3 * ux + 2] = rgb.r;
            } else {
                std::uint8_t index = palette.index.at(c);
                if (picture.isIcon() && c == picture.transparent)
                    index = 0;
                if (image.bits == 8)
                    line[ux] = index;
                else
                    line[ux / 2] = static_cast<std::uint8_t>(line[ux / 2] | (ux % 2 ? index : index << 4));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Puts the 14-byte file header in front of the DIB. A 16 by 16 bitmap of 4 bits has a body of 40 +
// 64 + 128 = 232 bytes and so makes a file of 246.
Bytes bmpFile(const Picture& picture)
{
    const Image& image = picture.images.front();
    const Bytes body = dibBody(picture, image, image.height, 0);
    // Four bytes for each of 2^bits entries: 64 for 4 bits, 1024 for 8. This must agree with the
    // table paletteFor builds, or the pixel offset written below would point to the wrong place.
    const std::size_t colourTable = image.bits == 24 ? 0 : (std::size_t{4} << image.bits);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    putU32(out, static_cast<std::uint32_t>(14 + body.size()));
    putU32(out, 0);
    putU32(out, static_cast<std::uint32_t>(14 + 40 + colourTable));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The bodies are built first because the directory, which precedes them in the file, needs their
// sizes.
Bytes icoFile(const Picture& picture)
{
    std::vector<Bytes> bodies;
    for (const Image& image : picture.images) {
        const std::size_t maskStride = rowStride(image.width, 1);
        const std::size_t maskBytes = maskStride * static_cast<std::size_t>(image.height);
        // An icon's height field counts the colour rows and the mask rows together, hence twice
        // the height.
        Bytes body = dibBody(picture, image, 2 * image.height, maskBytes);
        for (int y = image.height - 1; y >= 0; --y) {
            Bytes line(maskStride, 0);
            for (int x = 0; x < image.width; ++x)
                if (image.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == picture.transparent)
                    line[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            body.insert(body.end(), line.begin(), line.end());
        }
        bodies.push_back(std::move(body));
    }
    Bytes out;
    putU16(out, 0);
    putU16(out, 1);
    putU16(out, static_cast<unsigned>(picture.images.size()));
    // The first body follows the 6-byte header and one 16-byte entry per image. With two images it
    // starts at 38, and if it is 296 bytes long the second starts at 334.
    std::size_t offset = 6 + 16 * picture.images.size();
    for (std::size_t i = 0; i < picture.images.size(); ++i) {
        const Image& image = picture.images[i];
        out.push_back(static_cast<std::uint8_t>(image.width & 0xFF)); // 256 is written as 0
        out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
        out.push_back(static_cast<std::uint8_t>(image.bits == 4 ? 16 : 0));
        out.push_back(0);
        putU16(out, 1);
        putU16(out, static_cast<unsigned>(image.bits));
        putU32(out, static_cast<std::uint32_t>(bodies[i].size()));
        putU32(out, static_cast<std::uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const Bytes& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Header "PACK", then the pictures, then the directory of 64-byte entries.
Bytes pakFile(const std::vector<std::pair<std::string, Bytes>>& resources)
{
    Bytes out{'P', 'A', 'C', 'K'};
    // Placeholders for the directory's offset and length, known only once the pictures are in
    // place. They make the header 12 bytes, so the first picture starts at 12.
    putU32(out, 0);
    putU32(out, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    for (const auto& [name, data] : resources) {
        places.emplace_back(static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // The zeros pad the name to its fixed width. The copy has no bound of its own and relies
        // on the limit of 55 characters set in readSource.
        Bytes field(56, 0);
        std::copy(resources[i].first.begin(), resources[i].first.end(), field.begin());
        out.insert(out.end(), field.begin(), field.end());
        putU32(out, places[i].first);
        putU32(out, places[i].second);
    }
    // With a single picture of 246 bytes the directory starts at 12 + 246 = 258 and is 64 bytes
    // long.
    setU32(out, 4, directoryOffset);
    setU32(out, 8, static_cast<std::uint32_t>(64 * resources.size()));
    return out;
}

void writeFile(const std::string& path, const Bytes& data)
{
    // Written aside and renamed, so that a failed run never leaves half a package for the build to trust.
    const std::string partial = path + ".partial";
    {
        // The enclosing block closes the stream before the rename below, which some systems refuse
        // for an open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out)
            throw std::runtime_error(partial + ": cannot be written");
    }
    // Whether std::rename replaces an existing file depends on the platform, so the old one is
    // removed first. The result is ignored because on a first run there is nothing to remove.
    std::remove(path.c_str());
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot be written");
}

int usage()
{
    std::cerr << "usage: veltrane-pakbuild -o PACKAGE [--extract FOLDER] SOURCE...\n";
    return 2;
}

} // namespace

// Exit status 0 means success, 1 a failure reported on the error stream, and 2 a wrong command
// line.
int main(int argc, char** argv)
{
    std::string output;
    std::string extractFolder;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails this test and the next and ends in the
        // usage text through the leading dash. When an option is repeated, the last value counts.
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--extract" && i + 1 < argc)
            extractFolder = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else
            sources.push_back(arg);
    }
    if (output.empty() || sources.empty())
        return usage();
    try {
        // Every source is read and encoded in memory before anything is written, so an error in
        // any of them leaves an existing package as it was. The pictures keep the order of the
        // command line.
        std::vector<std::pair<std::string, Bytes>> resources;
        std::set<std::string> names;
        for (const std::string& source : sources) {
            const Picture picture = readSource(source);
            if (!names.insert(picture.resourceName).second)
                throw std::runtime_error(source + ": " + picture.resourceName + " is already in the package");
            resources.emplace_back(picture.resourceName, picture.isIcon() ? icoFile(picture) : bmpFile(picture));
        }
        // The package is written before the extracted copies, so a failure among those still gives
        // exit status 1 although the package is in place.
        writeFile(output, pakFile(resources));
        if (!extractFolder.empty()) {
            // Flat copies for looking at the pictures with other programs.
            for (const auto& [name, data] : resources) {
                // Glyphs/c16/SortUp.bmp becomes Glyphs_c16_SortUp.bmp, so no subfolders are
                // needed. The folder itself must exist, as opening a file does not create it.
                std::string flat = name;
                std::replace(flat.begin(), flat.end(), '/', '_');
                writeFile(extractFolder + "/" + flat, data);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "veltrane-pakbuild: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
