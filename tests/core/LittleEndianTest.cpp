#include <gtest/gtest.h>

#include <cstdint>

#include "LittleEndian.h"

namespace {

TEST(LittleEndianReader, ReadsLowByteFirst)
{
    const std::uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF, 0xFF, 0xFF};
    veltrane::LittleEndianReader reader(bytes);
    EXPECT_EQ(reader.u8(1), 0x12);
    EXPECT_EQ(reader.u16(0), 0x1234);
    EXPECT_EQ(reader.u16(1), 0x7812);
    EXPECT_EQ(reader.u32(0), 0x56781234u);
    EXPECT_EQ(reader.u32(4), 0xFFFFFFFFu);
    EXPECT_EQ(reader.i32(4), -1);
    EXPECT_TRUE(reader.ok());
}

// A field that reaches past the end gives 0 and marks the reader, whatever the offset: a record
// decoded field by field is judged once.
TEST(LittleEndianReader, FieldPastTheEndGivesZeroAndMarksTheReader)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    struct Case {
        const char* label;
        std::size_t at;
        int width;
    };
    for (const Case& c :
         {Case{"word on the last byte", 4, 2}, Case{"long one byte short", 2, 4}, Case{"byte just past", 5, 1},
          Case{"far past", 1000, 2}, Case{"offset that wraps", static_cast<std::size_t>(-1), 4}}) {
        SCOPED_TRACE(c.label);
        veltrane::LittleEndianReader reader(bytes);
        const std::uint32_t value = c.width == 1 ? reader.u8(c.at) : c.width == 2 ? reader.u16(c.at) : reader.u32(c.at);
        EXPECT_EQ(value, 0u);
        EXPECT_FALSE(reader.ok());
        EXPECT_EQ(reader.u8(0), 1); // the bytes that are there still read
    }
    veltrane::LittleEndianReader exact(bytes);
    EXPECT_EQ(exact.u8(4), 5);
    EXPECT_EQ(exact.u32(1), 0x05040302u);
    EXPECT_TRUE(exact.ok());
    EXPECT_TRUE(exact.holds(5, 0));
    EXPECT_FALSE(exact.holds(6, 0));
}

// A record's fields sit at constant offsets: the same values as the reader gives, at no check.
TEST(LittleEndianRecord, ReadsItsFieldsLowByteFirst)
{
    const std::uint8_t bytes[] = {'F', 'D', 'I', 0x05, 0x50, 0x00, 0x02, 0x00, 0xFE, 0xFF, 0xFF, 0x7F};
    const veltrane::LittleEndianRecord<12> header(bytes);
    EXPECT_EQ(header.u8<3>(), 5);
    EXPECT_EQ(header.u16<4>(), 80);
    EXPECT_EQ(header.u16<6>(), 2);
    EXPECT_EQ(header.u32<8>(), 0x7FFFFFFEu);
    EXPECT_EQ(header.i32<8>(), 0x7FFFFFFE);
    const auto tail = veltrane::LittleEndianRecord<4>::inside(bytes + 8);
    EXPECT_EQ(tail.i32<0>(), 0x7FFFFFFE);
    EXPECT_EQ(tail.data(), bytes + 8);
    veltrane::LittleEndianReader reader(bytes);
    EXPECT_EQ(reader.u16(4), header.u16<4>());
    EXPECT_EQ(reader.i32(8), header.i32<8>());
}

} // namespace
