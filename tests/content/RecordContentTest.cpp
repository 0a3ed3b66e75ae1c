// A record's content as the viewer shows it, read from images written in the test: the views that
// fit it, their texts and pictures, and the status line.
#include <gtest/gtest.h>

#include "ContentReader.h"
#include "ContentTestSupport.h"
#include "ImageBuilders.h"
#include "RecordContent.h"

using namespace contenttest;
using content::ContentView;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;

namespace {

// The second literal is split after \xEC because a hex escape takes every hex digit that follows
// it: joined to 10, it would be read as one longer escape and not as the GO TO token and the
// digits of its line number.
const Bytes kProgram = basicLine(10, "\xF5\"hi\"") + basicLine(20, "\xEC"
                                                                   "10\x0E\x00\x00\x0A\x00\x00");
// Line numbers are right-aligned in five columns, so 10 has three spaces before it, and each token
// byte appears as its keyword with a space after it.
const std::string kListing = "   10 PRINT \"hi\"\n   20 GO TO 10\n";

// The guard puts the capturing sink in place before a test body runs, so whatever the loader or
// the content reader reports can be checked in m_sink.
class RecordContentTest : public ::testing::Test {
protected:
    // Returns nothing because the ASSERT macros need a void function. They leave only this helper
    // and not the calling test, which runs on after a failed load.
    void load(const std::string& name, const Bytes& image)
    {
        ASSERT_EQ(zxMedia::LoadImageFile(m_dir.write(name, image), m_media), zxMedia::LoadResult::Loaded);
        ASSERT_TRUE(m_sink.reports.empty());
    }

    // Uses EXPECT and not ASSERT because it returns a value. After a failed read the caller gets
    // the record as the reader left it, and the index in the message tells which call it was.
    content::RecordContent read(std::size_t index)
    {
        content::RecordContent record;
        EXPECT_TRUE(content::ReadRecordContent(m_media, index, record)) << index;
        return record;
    }

    imagebuilders::TempDir m_dir;
    zxMedia::MediaState m_media;
    veltrane::CapturingReportSink m_sink;
    veltrane::ScopedReportSink m_guard{m_sink};
};

TEST_F(RecordContentTest, DiskFilesGetTheViewsOfTheirKindWithTheirTexts)
{
    // One numeric variable: 0x61 is the letter a, and the five bytes after it hold the small
    // integer 7. These are the 6 bytes of variables that the status must tell apart from the
    // program.
    const Bytes variables = {0x61, 0, 0, 7, 0, 0};
    const Bytes basic = trDosBasic(kProgram + variables, 20);
    Bytes screen(6912, 0);
    screen[6144] = 0x47; // white ink on black, bright
    // Bit 7 is the leftmost pixel. This byte sets pixel (0,0), which takes the ink, and leaves
    // (1,0) clear, which takes the paper; both colours are bright by the attribute above.
    screen[0] = 0x80;
    Bytes font(768, 0);
    // A font holds 96 characters of 8 bytes from the space on, which makes 768. The glyph of 'A'
    // starts at (65 - 32) * 8 = 264.
    font[('A' - 32) * 8] = 0xFF;
    const Bytes text = bytesOf("one\r\ntwo\r\n");
    DiskImageBuilder disk;
    // The two numbers of a 'B' file are its length with variables and the length of the program
    // alone; those of a 'C' file are its load address and its length. The order of the calls gives
    // the indexes that read() takes below.
    disk.diskType(25)
        .addFileData("prog", 'B', static_cast<std::uint16_t>(kProgram.size() + variables.size()),
                     static_cast<std::uint16_t>(kProgram.size()), basic)
        .addFileData("screen", 'C', 16384, 6912, screen)
        .addFileData("chars", 'C', 31744, 768, font)
        .addFileData("read.txt", 'C', 30000, static_cast<std::uint16_t>(text.size()), text)
        .addFileData("code", 'C', 40000, 3, {1, 2, 3});
    load("disk.trd", disk.trd());

    const content::RecordContent program = read(0);
    EXPECT_EQ(program.Name, "prog.B");
    EXPECT_EQ(program.Views, (std::vector<ContentView>{ContentView::Basic, ContentView::Hex}));
    EXPECT_EQ(program.Bytes, basic);
    EXPECT_EQ(content::BasicViewText(program), kListing);
    // The table's Size is the program's length: the status says what the other bytes are.
    EXPECT_EQ(content::RecordStatus(program),
              "File 0: " + std::to_string(basic.size()) + " bytes from 001:00: the program's " +
                  std::to_string(kProgram.size()) +
                  ", 6 of variables and the 4-byte auto-start trailer (0x80 0xAA, then the line). Auto-start line 20");

    const content::RecordContent picture = read(1);
    EXPECT_EQ(picture.Views, (std::vector<ContentView>{ContentView::Picture, ContentView::Hex}));
    const content::Picture shown = content::RecordPicture(picture, ContentView::Picture);
    // Asserted before any pixel is read, so that at() is not called on a picture that was not
    // made.
    ASSERT_EQ(shown.width, 256);
    EXPECT_EQ(shown.at(0, 0), content::SpectrumColour(7, true));
    EXPECT_EQ(shown.at(1, 0), content::SpectrumColour(0, true));

    const content::RecordContent sheet = read(2);
    EXPECT_EQ(sheet.Views, (std::vector<ContentView>{ContentView::FontSheet, ContentView::Hex}));
    EXPECT_EQ(content::RecordPicture(sheet, ContentView::FontSheet).width, 145);

    const content::RecordContent readme = read(3);
    EXPECT_EQ(readme.Views, (std::vector<ContentView>{ContentView::Text, ContentView::Hex}));
    EXPECT_EQ(content::TextViewText(readme), "one\ntwo\n");
    // The place follows from the files before it, in sectors of 256 bytes and 16 to a track. The
    // program takes 001:00, the screen 27 sectors from 001:01 and the font 3 from 002:12, so this
    // text starts at 002:15.
    EXPECT_EQ(content::RecordStatus(readme), "File 3: 10 bytes from 002:15. Line ends: CR LF");

    const content::RecordContent code = read(4);
    EXPECT_EQ(code.Views, std::vector<ContentView>{ContentView::Hex});
    EXPECT_EQ(content::HexViewText(code).substr(0, 14), "0000  01 02 03");
    EXPECT_TRUE(m_sink.reports.empty());
}

// A data block takes its name and its BASIC parameters from the header that announces it; the
// status gives the checksum verdict, wrong as well as right.
TEST_F(RecordContentTest, TapeBlocksGetTheirHeadersParametersAndChecksumVerdict)
{
    const Bytes variables = {0x61, 0, 0, 7, 0, 0};
    TapeBuilder tape;
    tape.header(0, "hello", static_cast<std::uint16_t>(kProgram.size() + variables.size()), 10,
                static_cast<std::uint16_t>(kProgram.size()))
        .block(0xFF, kProgram + variables)
        .header(3, "pic", 6912, 16384, 32768)
        .data(6912);
    Bytes image = tape.tap();
    // The last byte of the image is the last block's checksum. Changing it and not the payload
    // keeps the block a valid picture, so the verdict alone differs.
    image.back() ^= 0x01; // the screen's checksum
    load("tape.tap", image);

    const content::RecordContent header = read(0);
    EXPECT_EQ(header.Name, "hello");
    EXPECT_EQ(header.Views, std::vector<ContentView>{ContentView::Hex});
    // The 17 bytes are the header's payload: the flag before it and the checksum after it are not
    // part of the content.
    EXPECT_EQ(header.Bytes.size(), 17u);

    const content::RecordContent program = read(1);
    EXPECT_EQ(program.Name, "hello");
    EXPECT_TRUE(program.Announced);
    EXPECT_EQ(program.Views, (std::vector<ContentView>{ContentView::Basic, ContentView::Hex}));
    EXPECT_EQ(content::BasicViewText(program), kListing);
    EXPECT_EQ(content::RecordStatus(program).substr(0, 30), "Block 1: flag 255, 25 bytes. C");
    EXPECT_NE(content::RecordStatus(program).find("Checksum OK"), std::string::npos);
    EXPECT_NE(content::RecordStatus(program).find("Auto-start line 10"), std::string::npos);

    const content::RecordContent screen = read(3);
    EXPECT_EQ(screen.Name, "pic");
    EXPECT_EQ(screen.Views, (std::vector<ContentView>{ContentView::Picture, ContentView::Hex}));
    EXPECT_NE(content::RecordStatus(screen).find("Checksum wrong: stored "), std::string::npos);
    EXPECT_TRUE(m_sink.reports.empty());
}

// On a TZX a pause or a text may stand between a header and its data: the data block still takes
// its name and its BASIC from the header, as the tape's file count pairs them.
TEST_F(RecordContentTest, ATzxBlockWithoutDataBetweenHeaderAndDataKeepsThemTogether)
{
    TapeBuilder tape;
    tape.header(0, "hello", static_cast<std::uint16_t>(kProgram.size()), 10,
                static_cast<std::uint16_t>(kProgram.size()))
        .block(0xFF, kProgram);
    const std::vector<Bytes> blocks = tape.blockBytes();
    imagebuilders::TzxBuilder tzx;
    // The records become 0 header, 1 pause, 2 text and 3 data, which is why the program is read at
    // index 3.
    tzx.standard(blocks[0]).pause(500).text("loading").standard(blocks[1]);
    load("gap.tzx", tzx.tzx());
    ASSERT_EQ(m_media.MediaInfo.TapeFileCount, 1);

    const content::RecordContent program = read(3);
    EXPECT_TRUE(program.Announced);
    EXPECT_EQ(program.Name, "hello");
    EXPECT_EQ(program.Views, (std::vector<ContentView>{ContentView::Basic, ContentView::Hex}));
    EXPECT_EQ(content::BasicViewText(program), kListing);
    // Both searches step over the pause and the text. At the ends they answer differently: no
    // previous block is a null pointer, no next block is the index one past the last.
    EXPECT_EQ(content::NextTapeBlock(m_media, 0), 3u);
    EXPECT_EQ(content::PreviousTapeBlock(m_media, 3), &m_media.TapeBlocks[0]);
    EXPECT_EQ(content::PreviousTapeBlock(m_media, 0), nullptr);
    EXPECT_EQ(content::NextTapeBlock(m_media, 3), m_media.TapeBlocks.size());
}

// A listing that runs into damage says where it stopped, under the lines it could read.
TEST_F(RecordContentTest, BasicViewSaysWhereAListingStopped)
{
    Bytes cut = kProgram;
    cut.resize(cut.size() - 3);
    TapeBuilder tape;
    tape.header(0, "cut", static_cast<std::uint16_t>(cut.size()), 32768, static_cast<std::uint16_t>(kProgram.size()))
        .block(0xFF, cut);
    load("cut.tap", tape.tap());
    const std::string text = content::BasicViewText(read(1));
    EXPECT_EQ(text.substr(0, 17), "   10 PRINT \"hi\"\n");
    EXPECT_NE(text.find("\nThe listing stops at offset "), std::string::npos) << text;
}

TEST_F(RecordContentTest, FailedReadLeavesTheRecordAsItWas)
{
    load("tape.tap", TapeBuilder().file("prog", 10).tap());
    content::RecordContent record;
    record.Name = "kept";
    // The tape has far fewer than eight records, so index 7 names none. The read fails with one
    // report that carries the index, and the name set before shows that the record was not cleared
    // first.
    EXPECT_FALSE(content::ReadRecordContent(m_media, 7, record));
    EXPECT_EQ(record.Name, "kept");
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].text,
              veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgNoSuchRecord, "7"));
}

} // namespace
