// veltrane-mksamples FOLDER: writes sample.trd and sample.tap, two small images made from scratch
// with real contents (a tokenized BASIC loader, a screen picture, machine code, arrays).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ImageBuilders.h"

namespace {

using imagebuilders::Bytes;

// ---- ZX Spectrum BASIC ---------------------------------------------------------------------

// Keyword tokens of the Spectrum character set.
enum Token : std::uint8_t {
    tkAt = 0xAC,
    tkScreen = 0xAA,
    tkCode = 0xAF,
    tkUsr = 0xC0,
    tkInk = 0xD9,
    tkPaper = 0xDA,
    tkBorder = 0xE7,
    tkRem = 0xEA,
    tkLoad = 0xEF,
    tkPrint = 0xF5,
    tkRandomize = 0xF9,
    tkCls = 0xFB,
    tkClear = 0xFD,
};

constexpr std::uint8_t kNumberMark = 0x0E;

// One BASIC line under construction: text bytes, tokens and numbers with their hidden form.
class Line {
public:
    Line& token(std::uint8_t t)
    {
        m_body.push_back(t);
        return *this;
    }
    Line& text(const std::string& s)
    {
        m_body.insert(m_body.end(), s.begin(), s.end());
        return *this;
    }
    // The digits as typed, then the 5-byte small-integer form that the interpreter reads.
    Line& number(std::uint16_t n)
    {
        text(std::to_string(n));
        m_body.push_back(kNumberMark);
        m_body.insert(m_body.end(),
                      {0x00, 0x00, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8), 0x00});
        return *this;
    }
    void appendTo(Bytes& program, std::uint16_t lineNumber) const
    {
        const Bytes line = imagebuilders::basicLine(lineNumber, std::string(m_body.begin(), m_body.end()));
        program.insert(program.end(), line.begin(), line.end());
    }

private:
    Bytes m_body;
};

// RANDOMIZE USR 15619: REM : LOAD "name" CODE, the TR-DOS call that loads a file of codes.
Line loadCodeFromDisk(const std::string& name)
{
    Line line;
    line.token(tkRandomize)
        .token(tkUsr)
        .number(15619)
        .text(":")
        .token(tkRem)
        .text(":")
        .token(tkLoad)
        .text("\"" + name + "\"")
        .token(tkCode);
    return line;
}

// 10 BORDER 0: PAPER 0: INK 7: CLS
// 20 PRINT AT 10,8;"VELTRANE SAMPLE"
// 30 RANDOMIZE USR 15619: REM : LOAD "screen" CODE
// 40 RANDOMIZE USR 15619: REM : LOAD "code" CODE
// 50 RANDOMIZE USR 25000
Bytes diskBootProgram()
{
    Bytes program;
    Line()
        .token(tkBorder)
        .number(0)
        .text(":")
        .token(tkPaper)
        .number(0)
        .text(":")
        .token(tkInk)
        .number(7)
        .text(":")
        .token(tkCls)
        .appendTo(program, 10);
    Line().token(tkPrint).token(tkAt).number(10).text(",").number(8).text(";\"VELTRANE SAMPLE\"").appendTo(program, 20);
    loadCodeFromDisk("screen").appendTo(program, 30);
    loadCodeFromDisk("code").appendTo(program, 40);
    Line().token(tkRandomize).token(tkUsr).number(25000).appendTo(program, 50);
    return program;
}

// 10 CLEAR 24999
// 20 LOAD ""SCREEN$
// 30 LOAD ""CODE
// 40 RANDOMIZE USR 25000
Bytes tapeLoaderProgram()
{
    Bytes program;
    Line().token(tkClear).number(24999).appendTo(program, 10);
    Line().token(tkLoad).text("\"\"").token(tkScreen).appendTo(program, 20);
    Line().token(tkLoad).text("\"\"").token(tkCode).appendTo(program, 30);
    Line().token(tkRandomize).token(tkUsr).number(25000).appendTo(program, 40);
    return program;
}

// ---- Data ----------------------------------------------------------------------------------

constexpr std::uint16_t kScreenStart = 16384;
constexpr std::uint16_t kScreenLength = 6912;
constexpr std::uint16_t kCodeStart = 25000;

// Colour bars over a fine checkerboard, with a bright title band across the middle.
Bytes screenPicture()
{
    Bytes screen(kScreenLength, 0);
    for (int y = 0; y < 192; ++y) {
        // The Spectrum's pixel rows are interleaved by thirds, character rows and pixel lines.
        const int address = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2);
        for (int x = 0; x < 32; ++x)
            screen[static_cast<std::size_t>(address + x)] = (y & 1) ? 0xAA : 0x55;
    }
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            const int paper = (column / 4) & 7;
            const int ink = 7 - paper;
            std::uint8_t attribute = static_cast<std::uint8_t>((paper << 3) | ink);
            if (row >= 10 && row <= 13)
                attribute = static_cast<std::uint8_t>(0x40 | (1 << 3) | 7); // bright white on blue
            screen[static_cast<std::size_t>(6144 + row * 32 + column)] = attribute;
        }
    }
    return screen;
}

// Cycles the border through the eight colours until a key is pressed, then returns to BASIC.
//   again: LD B,8 / LD A,7
//   loop:  OUT (254),A / HALT / DEC A / DJNZ loop
//          XOR A / IN A,(254) / CPL / AND 31 / JR Z,again / RET
Bytes borderCode()
{
    return {0x06, 0x08, 0x3E, 0x07,        // LD B,8; LD A,7
            0xD3, 0xFE, 0x76, 0x3D,        // OUT (254),A; HALT; DEC A
            0x10, 0xFA,                    // DJNZ loop
            0xAF, 0xDB, 0xFE, 0x2F,        // XOR A; IN A,(254); CPL
            0xE6, 0x1F, 0x28, 0xEE, 0xC9}; // AND 31; JR Z,again; RET
}

// A one-dimensional number array of small integers, as SAVE ... DATA stores it.
Bytes numberArray(const std::vector<std::uint16_t>& values)
{
    Bytes bytes{0x01, static_cast<std::uint8_t>(values.size() & 0xFF), static_cast<std::uint8_t>(values.size() >> 8)};
    for (std::uint16_t v : values)
        bytes.insert(bytes.end(),
                     {0x00, 0x00, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8), 0x00});
    return bytes;
}

// A two-dimensional character array: rows of fixed width, padded with spaces.
Bytes characterArray(const std::vector<std::string>& rows, std::uint16_t width)
{
    Bytes bytes{0x02, static_cast<std::uint8_t>(rows.size()), 0x00, static_cast<std::uint8_t>(width), 0x00};
    for (const std::string& row : rows) {
        std::string padded = row.substr(0, width);
        padded.resize(width, ' ');
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    return bytes;
}

// The high byte of an array header's first parameter: the variable letter as the Spectrum keeps it.
constexpr std::uint16_t numberArrayName(char letter)
{
    return static_cast<std::uint16_t>((0x80 | (letter - 0x60)) << 8);
}
constexpr std::uint16_t characterArrayName(char letter)
{
    return static_cast<std::uint16_t>((0xC0 | (letter - 0x60)) << 8);
}

const char* kReadme = "Veltrane sample disk\r"
                      "\r"
                      "boot    B  the BASIC loader: sets the colours and loads the rest\r"
                      "screen  C  a picture at 16384, 6912 bytes\r"
                      "code    C  a border effect at 25000\r"
                      "scores  D  a number array\r"
                      "\r"
                      "One file was erased; TR-DOS keeps its entry until the disk is tidied.\r";

// ---- The images -----------------------------------------------------------------------

Bytes sampleDisk()
{
    // TR-DOS keeps the autostart line after the program; the catalogue gives the program's own
    // length, as the start too.
    const Bytes program = diskBootProgram();
    const Bytes boot = imagebuilders::trDosBasic(program, 10);
    const auto programLength = static_cast<std::uint16_t>(program.size());
    const std::string readme = kReadme;
    const Bytes text(readme.begin(), readme.end());
    const Bytes scores = numberArray({120, 95, 80, 64, 50, 42, 30, 25, 12, 5});
    auto length = [](const Bytes& data) { return static_cast<std::uint16_t>(data.size()); };

    imagebuilders::DiskImageBuilder disk;
    disk.diskType(22)
        .label("VELTRANE")
        .addFileData("boot", 'B', programLength, programLength, boot)
        .addFileData("screen", 'C', kScreenStart, length(screenPicture()), screenPicture())
        .addFileData("code", 'C', kCodeStart, length(borderCode()), borderCode())
        .addFileData("oldgame", 'C', 32768, 1200, Bytes(1200, 0xC9))
        .eraseFile(3)
        .addFileData("read.txt", 'C', 32768, length(text), text)
        .addFileData("scores", 'D', numberArrayName('s'), length(scores), scores);
    return disk.trd();
}

Bytes sampleTape()
{
    imagebuilders::TapeBuilder tape;
    // A header block, then the data block it announces.
    auto file = [&tape](std::uint8_t type, const std::string& name, const Bytes& data, std::uint16_t param1,
                        std::uint16_t param2) {
        tape.header(type, name, static_cast<std::uint16_t>(data.size()), param1, param2).block(0xFF, data);
    };
    const Bytes loader = tapeLoaderProgram();
    // A program: autostart line, then where its variables would start (none: the program's length).
    file(0, "veltrane", loader, 10, static_cast<std::uint16_t>(loader.size()));
    file(3, "screen", screenPicture(), kScreenStart, 32768);
    file(3, "border", borderCode(), kCodeStart, 32768);
    file(1, "scores", numberArray({120, 95, 80, 64, 50}), numberArrayName('s'), 32768);
    file(2, "players", characterArray({"ALICE", "BORIS", "CLARA"}, 8), characterArrayName('p'), 32768);
    return tape.tap();
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrane-mksamples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!writeFile(folder + "/sample.trd", sampleDisk()) || !writeFile(folder + "/sample.tap", sampleTape())) {
        std::fprintf(stderr, "veltrane-mksamples: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
