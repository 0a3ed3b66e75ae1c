#pragma once
// A +3 disk made by Debian's own tools, run as black boxes: libdsk-utils' dskform formats it
// (pcw180, the +3's format) and cpmtools' cpmcp and cpmrm fill it, so that a test compares what
// this program reads of it with what cpmls lists and cpmcp copies back out.
#include <cstdio>
#include <optional>
#include <string>

#include "ContainerBuilders.h"
#include "PeerTools.h"

namespace testsupport {

// Why a test that needs the disk skips.
inline constexpr const char* kPlus3ToolsMissing =
    "dskform, cpmtools or zmakebas is not installed here (Debian packages libdsk-utils, cpmtools, zmakebas)";

class Plus3PeerDisk {
public:
    // Bytes that say where they are, a seed apart from another file's.
    static imagebuilders::Bytes pattern(std::size_t size, std::uint8_t seed)
    {
        imagebuilders::Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 97);
        return bytes;
    }

    // The disk in `dir`: a BASIC program from zmakebas behind a PLUS3DOS header (0:DISK, auto-start
    // line 20), a screen of code (0:SCREEN.SCR), a headerless file (0:RAW.BIN), a file in user area
    // 3 (3:NOTES.TXT), a file of several extents (0:BIG.DAT) and one erased by cpmrm (0:GONE.BIN).
    // False when a tool is missing (the caller skips) or fails (a failure of the test too).
    bool make(const imagebuilders::TempDir& dir)
    {
        m_dir = &dir;
        const std::string dskform = findTool("dskform");
        m_cpmcp = findTool("cpmcp");
        m_cpmrm = findTool("cpmrm");
        cpmls = findTool("cpmls");
        const std::string zmakebas = findTool("zmakebas");
        if (dskform.empty() || m_cpmcp.empty() || m_cpmrm.empty() || cpmls.empty() || zmakebas.empty())
            return false;
        path = dir.file("plus3.dsk");
        if (!runTool(dskform + " -format pcw180 " + testsupport::quoted(path), dir.file("dskform.out")))
            return false;
        const std::string source = "10 REM made by zmakebas\n20 PRINT \"HELLO\"; 2+2\n30 GO TO 20\n";
        dir.write("prog.bas", imagebuilders::Bytes(source.begin(), source.end()));
        if (!runTool(zmakebas + " -r -o " + testsupport::quoted(dir.file("prog.raw")) + " " +
                         testsupport::quoted(dir.file("prog.bas")),
                     dir.file("zmakebas.out")))
            return false;
        program = readFile(dir.file("prog.raw"));
        screen = pattern(6912, 5);
        const auto programLength = static_cast<std::uint16_t>(program.size());
        return put("0:DISK", imagebuilders::plus3File(0, program, 20, programLength)) &&
               put("0:SCREEN.SCR", imagebuilders::plus3File(3, screen, 16384, 32768)) &&
               put("0:RAW.BIN", pattern(300, 6)) && put("3:NOTES.TXT", pattern(1000, 7)) &&
               put("0:BIG.DAT", pattern(40000, 8)) && put("0:GONE.BIN", pattern(700, 9)) &&
               runTool(m_cpmrm + " -f pcw -T dsk " + testsupport::quoted(path) + " 0:GONE.BIN", dir.file("cpmrm.out"));
    }

    // Copies the bytes onto the disk as `name` ("0:NAME.EXT").
    bool put(const std::string& name, const imagebuilders::Bytes& bytes) const
    {
        const std::string local = m_dir->write("local.bin", bytes);
        return runTool(m_cpmcp + " -f pcw -T dsk " + testsupport::quoted(path) + " " + testsupport::quoted(local) +
                           " " + name,
                       m_dir->file("cpmcp.out"))
            .has_value();
    }

    // The bytes that cpmcp copies back out of file `name`, its PLUS3DOS header among them.
    std::optional<imagebuilders::Bytes> get(const std::string& name) const
    {
        const std::string local = m_dir->file("copied.bin");
        std::remove(local.c_str());
        if (!runTool(m_cpmcp + " -f pcw -T dsk " + testsupport::quoted(path) + " " + name + " " +
                         testsupport::quoted(local),
                     m_dir->file("cpmcp.out")))
            return std::nullopt;
        return readFile(local);
    }

    std::string path;
    std::string cpmls;
    imagebuilders::Bytes program;
    imagebuilders::Bytes screen;

private:
    const imagebuilders::TempDir* m_dir = nullptr;
    std::string m_cpmcp;
    std::string m_cpmrm;
};

} // namespace testsupport
