/*
 * Checks how palette indices of 1, 2, 4 or 8 bits are packed into a row of bytes. WritePackedIndex
 * stores an index at pixel x and ReadPackedIndex gets it back, while WidenTwoBitIndices turns
 * 2-bit indices into 4-bit ones. The table gives the exact bytes each write must leave, and
 * widened rows are checked against reads of the source.
 */
#include "raster/PackedIndex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vornalis {
namespace {

using Row = std::array<std::uint8_t, 3>;

struct PackedCase {
    int bitsPerPixel;
    int x;
    unsigned index;
    Row onZeros; // the row after writing the index into zero bytes
    Row onOnes;  // the row after writing index 0 into 0xFF bytes
};

// First and last place of the first byte, first place of the second byte, and
// an index wider than its field, which must not spill into a neighbour.
const PackedCase kPackedCases[] = {
    {1, 0, 1, {0x80, 0x00, 0x00}, {0x7F, 0xFF, 0xFF}},
    {1, 7, 1, {0x01, 0x00, 0x00}, {0xFE, 0xFF, 0xFF}},
    {1, 8, 1, {0x00, 0x80, 0x00}, {0xFF, 0x7F, 0xFF}},
    {1, 9, 3, {0x00, 0x40, 0x00}, {0xFF, 0xBF, 0xFF}},
    {2, 0, 3, {0xC0, 0x00, 0x00}, {0x3F, 0xFF, 0xFF}},
    {2, 3, 2, {0x02, 0x00, 0x00}, {0xFC, 0xFF, 0xFF}},
    {2, 4, 1, {0x00, 0x40, 0x00}, {0xFF, 0x3F, 0xFF}},
    {2, 6, 7, {0x00, 0x0C, 0x00}, {0xFF, 0xF3, 0xFF}},
    {4, 0, 10, {0xA0, 0x00, 0x00}, {0x0F, 0xFF, 0xFF}},
    {4, 1, 5, {0x05, 0x00, 0x00}, {0xF0, 0xFF, 0xFF}},
    {4, 2, 9, {0x00, 0x90, 0x00}, {0xFF, 0x0F, 0xFF}},
    {4, 5, 0x1F, {0x00, 0x00, 0x0F}, {0xFF, 0xFF, 0xF0}},
    {8, 0, 0xAB, {0xAB, 0x00, 0x00}, {0x00, 0xFF, 0xFF}},
    {8, 2, 0x01, {0x00, 0x00, 0x01}, {0xFF, 0xFF, 0x00}},
};

TEST(PackedIndex, WritesOnlyItsOwnBitsAndReadsThemBack) {
    for (const PackedCase& c : kPackedCases) {
        // A write keeps only as many low bits as the field holds. For example, 0x1F at 4 bits is
        // stored as 0xF, which lands in the low half of byte 2 for pixel 5, so the read must
        // return the masked value.
        const unsigned stored = c.index & ((1u << c.bitsPerPixel) - 1);
        Row zeros{};
        WritePackedIndex(zeros.data(), c.bitsPerPixel, c.x, c.index);
        EXPECT_EQ(zeros, c.onZeros) << c.bitsPerPixel << " bits at " << c.x;
        EXPECT_EQ(ReadPackedIndex(zeros.data(), c.bitsPerPixel, c.x), stored)
            << c.bitsPerPixel << " bits at " << c.x;

        // Writing 0 into all-ones bytes shows that the write clears its own field instead of only
        // OR-ing bits in, and that every other bit stays 0xFF.
        Row ones{0xFF, 0xFF, 0xFF};
        WritePackedIndex(ones.data(), c.bitsPerPixel, c.x, 0);
        EXPECT_EQ(ones, c.onOnes) << c.bitsPerPixel << " bits at " << c.x;
        EXPECT_EQ(ReadPackedIndex(ones.data(), c.bitsPerPixel, c.x), 0u)
            << c.bitsPerPixel << " bits at " << c.x;
    }
}

TEST(PackedIndex, WidensTwoBitIndicesApartAndInPlace) {
    for (int width = 1; width <= 13; ++width) {
        std::vector<std::uint8_t> source(8);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>(0x1B + 0x47 * i); // every 2-bit value in every place
        }
        // The 0xEE filler shows any byte the widening wrote beyond its output.
        std::vector<std::uint8_t> apart(16, 0xEE);
        WidenTwoBitIndices(source.data(), apart.data(), width);
        std::vector<std::uint8_t> inPlace = source;
        // In place, the 4-bit output overwrites the 2-bit input that is still being read. The same
        // eight bytes hold both: width 13 reads 4 source bytes and writes 7.
        WidenTwoBitIndices(inPlace.data(), inPlace.data(), width);
        for (int x = 0; x < width; ++x) {
            const unsigned index = ReadPackedIndex(source.data(), 2, x);
            EXPECT_EQ(ReadPackedIndex(apart.data(), 4, x), index) << "width " << width << " at " << x;
            EXPECT_EQ(ReadPackedIndex(inPlace.data(), 4, x), index)
                << "width " << width << " in place at " << x;
        }
        // One source byte holds four indices and widens into two bytes, so whole pairs may be
        // filled. For width 5, written is 2 * 2 = 4, and apart[4] must still be 0xEE.
        const std::size_t written = 2 * ((static_cast<std::size_t>(width) + 3) / 4);
        EXPECT_EQ(apart[written], 0xEE) << "width " << width << ": a byte past the widened ones was written";
    }
}

} // namespace
} // namespace vornalis
