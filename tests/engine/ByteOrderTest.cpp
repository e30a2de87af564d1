/*
 * Checks the 32-bit and 16-bit store, append and load helpers against byte sequences written out
 * in full for each order. Appends go onto a vector already holding 0xAA, which shows they add
 * bytes at the end and leave earlier ones alone.
 */
#include "raster/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct WordCase {
    std::uint32_t value;
    Bytes littleEndian;
    Bytes bigEndian;
};

// Values whose top bit is set catch a sign that creeps in through promotion to int.
const WordCase kWordCases[] = {
    {0x12345678, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
    {0x80000001, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
    {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
    {0x000000FE, {0xFE, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0xFE}},
};

TEST(ByteOrder, ThirtyTwoBitWordsInBothOrders) {
    for (const WordCase& c : kWordCases) {
        // The leading 0xAA must survive the append unchanged.
        Bytes little(4), big(4), appended{0xAA};
        StoreLittleEndian32(little.data(), c.value);
        StoreBigEndian32(big.data(), c.value);
        AppendLittleEndian32(appended, c.value);
        EXPECT_EQ(little, c.littleEndian) << std::hex << c.value;
        EXPECT_EQ(big, c.bigEndian) << std::hex << c.value;
        EXPECT_EQ(appended,
                  (Bytes{0xAA, c.littleEndian[0], c.littleEndian[1], c.littleEndian[2], c.littleEndian[3]}))
            << std::hex << c.value;
        // Loading the expected bytes must give back the value, so loads invert stores.
        EXPECT_EQ(LoadLittleEndian32(c.littleEndian.data()), c.value) << std::hex << c.value;
        EXPECT_EQ(LoadBigEndian32(c.bigEndian.data()), c.value) << std::hex << c.value;
    }
}

TEST(ByteOrder, SixteenBitWordsLeastSignificantByteFirst) {
    for (const std::uint16_t value : {std::uint16_t{0x1234}, std::uint16_t{0x8001}, std::uint16_t{0xFFFF}}) {
        Bytes stored(2), appended{0xAA};
        StoreLittleEndian16(stored.data(), value);
        AppendLittleEndian16(appended, value);
        // The expected bytes are computed low byte first, rather than listed.
        const Bytes expected{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
        EXPECT_EQ(stored, expected) << std::hex << value;
        EXPECT_EQ(appended, (Bytes{0xAA, expected[0], expected[1]})) << std::hex << value;
        EXPECT_EQ(LoadLittleEndian16(expected.data()), value) << std::hex << value;
    }
}

} // namespace
} // namespace vornalis
