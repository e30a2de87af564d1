/*
 * Tests the BMP decoder by building small files with a fixture, decoding them with DecodeBmp into
 * a Raster and checking the resulting depth, rows, colour table, masks and traits. Run-length
 * files must come out as 32-bit screen-format pixels, and each corrupt file, made by changing one
 * thing in a valid base, must throw EngineError. Size checks also look at the raster's capacity,
 * or run the decode in a memory-limited child, to show that refusal comes before allocation. Suite
 * files are turned into RGBA independently of the decoder and compared, within a tolerance, with
 * PNG references read through libpng.
 */
#include "codecs/bmp/BmpDecode.h"
#include "Error.h"
#include "fixtures/BmpFixtures.h"
#include "fixtures/Corpus.h"
#include "fixtures/Files.h"
#include "fixtures/LimitedDecode.h"
#include "raster/Raster.h"
#include "raster/RgbRows.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using fixtures::BmpFixture;
using fixtures::Bytes;
using fixtures::PutU32;
using fixtures::TableBytes;

// Overwrites four existing bytes, least significant first, so 0x12345678 becomes 78 56 34 12. The
// bytes at `at` to `at + 3` must already exist, because indexing never grows the vector.
void SetU32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Shared table for most cases. Its four entries are all different, so every index decodes to a
// colour that can be told apart.
const std::vector<ColorEntry> kFourColors = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}};

// Builds the table the decoder is expected to produce: shorter tables are filled with
// value-initialised (black) entries up to `size`. A longer table would be cut to `size` by resize.
std::vector<ColorEntry> Padded(std::vector<ColorEntry> entries, std::size_t size) {
    entries.resize(size, ColorEntry{});
    return entries;
}

// Gives a fresh raster for each call and lets any EngineError from DecodeBmp pass on to the test.
Raster Decode(const Bytes& file) {
    Raster page;
    DecodeBmp(file, page);
    return page;
}

// The pixel bytes of one raster row that carry pixels, without the padding.
Bytes RowBytes(const Raster& page, int y) {
    // Rounds the bit count up to whole bytes, so padding after the last pixel is left out of the
    // comparison: 10 pixels at 1 bit give (10 + 7) / 8 = 2 bytes, and 3 pixels at 4 bits give (12
    // + 7) / 8 = 2.
    const std::size_t used = (static_cast<std::size_t>(page.width) * page.bitsPerPixel + 7) / 8;
    return Bytes(page.Row(y), page.Row(y) + used);
}

// One uncompressed file with the raster it must decode to; `masks` holds the expected red, green
// and blue masks only, so any alpha mask is not checked.
struct UncompressedCase {
    const char* name;
    BmpFixture file;
    int bitsPerPixel;
    std::vector<Bytes> rows; // top-down, pixel bytes only
    std::vector<ColorEntry> colorTable;
    std::uint32_t masks[3];
    bool os2Header;
};

std::vector<UncompressedCase> UncompressedCases() {
    std::vector<UncompressedCase> cases;
    {
        BmpFixture f;
        f.bitCount = 1;
        f.width = 10;
        f.height = 2;
        f.table = TableBytes({{0, 0, 0, 0}, {255, 255, 255, 0}});
        // Each 2-byte row is padded to 4. Because the height is positive the file stores the
        // bottom row first, so the expected rows below are in reverse order.
        f.pixels = {0xA5, 0xC0, 0, 0, 0x5A, 0x40, 0, 0}; // bottom row first
        cases.push_back({"OneBitBottomUp",
                         f,
                         1,
                         {{0x5A, 0x40}, {0xA5, 0xC0}},
                         {{0, 0, 0, 0}, {255, 255, 255, 0}},
                         {0, 0, 0},
                         false});
    }
    {
        // Three entries in the file: the table is filled up to 16 with black.
        BmpFixture f;
        f.bitCount = 4;
        f.width = 3;
        f.height = 1;
        // The colour count limits the file's table to three entries.
        f.colorsUsed = 3;
        f.table = TableBytes({kFourColors.begin(), kFourColors.begin() + 3});
        // Nibbles 1, 2 and F: the third pixel uses index 15, which lies in the black filled part
        // of the table.
        f.pixels = {0x12, 0xF0, 0, 0};
        cases.push_back({"FourBitShortTablePaddedWithBlack",
                         f,
                         4,
                         {{0x12, 0xF0}},
                         Padded({kFourColors.begin(), kFourColors.begin() + 3}, 16),
                         {0, 0, 0},
                         false});
    }
    // The same 8-bit file under three header sizes must decode the same way; only the name
    // differs.
    for (const std::uint32_t headerSize : {40u, 108u, 124u}) {
        BmpFixture f;
        f.headerSize = headerSize;
        f.bitCount = 8;
        f.width = 2;
        // A negative height marks top-down storage, so the expected rows match the file's order
        // and the decoded height is still 2.
        f.height = -2; // top-down
        f.colorsUsed = 4;
        f.table = TableBytes(kFourColors);
        f.pixels = {0, 1, 0, 0, 2, 3, 0, 0};
        const char* name = headerSize == 40    ? "EightBitTopDown"
                           : headerSize == 108 ? "EightBitV4Header"
                                               : "EightBitV5Header";
        // Four table entries in the file are expected padded to the 256 an 8-bit index can reach.
        cases.push_back({name, f, 8, {{0, 1}, {2, 3}}, Padded(kFourColors, 256), {0, 0, 0}, false});
    }
    {
        // A full table of 300 entries: only the first 256 are kept.
        BmpFixture f;
        f.bitCount = 8;
        f.colorsUsed = 300;
        // Every entry except entry 255 is the same grey, so reading index 255 shows that the last
        // kept entry is the right one.
        std::vector<ColorEntry> entries(300, ColorEntry{9, 9, 9, 0});
        entries[255] = {1, 2, 3, 0};
        f.table = TableBytes(entries);
        f.pixels = {255, 0, 0, 0};
        // Shrinks the expectation to the 256 entries the decoder keeps.
        entries.resize(256);
        cases.push_back({"EightBitOversizedTableCut", f, 8, {{255}}, entries, {0, 0, 0}, false});
    }
    {
        // The pixel-data offset is honoured when bytes lie between table and pixels.
        BmpFixture f;
        f.bitCount = 8;
        f.colorsUsed = 4;
        f.table = TableBytes(kFourColors);
        // Puts 37 bytes between the table and the pixels, so a decoder that began reading at the
        // end of the table would read the gap instead of pixel 3.
        f.gap = 37;
        f.pixels = {3, 0, 0, 0};
        cases.push_back({"EightBitGapBeforePixels", f, 8, {{3}}, Padded(kFourColors, 256), {0, 0, 0}, false});
    }
    {
        BmpFixture f;
        // A 12-byte header is the only header size in these cases whose expected os2Header trait
        // is true.
        f.headerSize = 12;
        f.bitCount = 8;
        f.width = 3;
        f.height = 2;
        f.table = TableBytes(kFourColors, true); // short table: only the offset shows it
        f.pixels = {0, 1, 2, 0, 3, 2, 1, 0};
        // Positive height, so rows are bottom-up: the file's second row { 3, 2, 1 } is the top
        // row.
        cases.push_back({"Os2CoreHeaderShortTable",
                         f,
                         8,
                         {{3, 2, 1}, {0, 1, 2}},
                         Padded(kFourColors, 256),
                         {0, 0, 0},
                         true});
    }
    {
        BmpFixture f;
        f.headerSize = 12;
        f.bitCount = 24;
        f.width = 1;
        f.height = 1;
        f.pixels = {1, 2, 3, 0};
        // The 12-byte header also holds 24-bit pixels without a table; the trait is still set.
        cases.push_back({"Os2CoreHeaderTwentyFourBit", f, 24, {{1, 2, 3}}, {}, {0, 0, 0}, true});
    }
    // Header sizes 16 and 64 decode like a 40-byte one, and the expected os2Header trait is false
    // for both.
    for (const std::uint32_t headerSize : {16u, 64u}) {
        BmpFixture f;
        f.headerSize = headerSize;
        f.bitCount = 4;
        f.width = 2;
        f.height = 1;
        // Byte 0x30 holds the indices 3 and 0 for the two pixels.
        f.table = TableBytes(Padded(kFourColors, 16));
        f.pixels = {0x30, 0, 0, 0};
        cases.push_back({headerSize == 16 ? "Os2V2ShortHeader" : "Os2V2FullHeader",
                         f,
                         4,
                         {{0x30}},
                         Padded(kFourColors, 16),
                         {0, 0, 0},
                         false});
    }
    {
        // Windows CE two-bit indices become four-bit ones.
        BmpFixture f;
        f.bitCount = 2;
        f.width = 5;
        f.height = 1;
        f.colorsUsed = 4;
        f.table = TableBytes(kFourColors);
        f.pixels = {0x1B, 0x80, 0, 0}; // 0,1,2,3,2
        // Each 2-bit index moves into its own nibble: 0,1 gives 0x01, 2,3 gives 0x23, and the
        // fifth index 2 fills the high nibble of 0x20, leaving its low nibble 0.
        cases.push_back(
            {"TwoBitWidenedToFour", f, 4, {{0x01, 0x23, 0x20}}, Padded(kFourColors, 16), {0, 0, 0}, false});
    }
    {
        BmpFixture f;
        f.bitCount = 16;
        f.width = 2;
        f.height = 1;
        // Without compression a 16-bit file gets the 5-5-5 masks. The words stay as stored (0x1234
        // little-endian is 34 12), and masksFromFile stays false.
        f.pixels = {0x34, 0x12, 0xFF, 0x7F};
        cases.push_back({"SixteenBitDefaultFiveFiveFive",
                         f,
                         16,
                         {{0x34, 0x12, 0xFF, 0x7F}},
                         {},
                         {0x7C00, 0x03E0, 0x001F},
                         false});
    }
    {
        BmpFixture f;
        f.bitCount = 16;
        // Compression 3 with a 40-byte header: the three masks follow the header, and their 5-6-5
        // layout is kept on the raster.
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.pixels = {0x34, 0x12, 0, 0};
        cases.push_back(
            {"SixteenBitFieldsAfterHeader", f, 16, {{0x34, 0x12}}, {}, {0xF800, 0x07E0, 0x001F}, false});
    }
    {
        BmpFixture f;
        // In a 52-byte header the masks lie inside the header. These three masks cover six bits,
        // which 0x3F sets in full.
        f.headerSize = 52;
        f.bitCount = 16;
        f.compression = 3;
        f.masks = {0x0030, 0x000E, 0x0001};
        f.pixels = {0x3F, 0x00, 0, 0};
        cases.push_back(
            {"SixteenBitFieldsInV2Header", f, 16, {{0x3F, 0x00}}, {}, {0x0030, 0x000E, 0x0001}, false});
    }
    {
        BmpFixture f;
        f.width = 2;
        f.height = 2;
        // No bit count is set, and the expected depth is 24. Rows of 6 bytes are padded to 8, and
        // the bottom row comes first.
        f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"TwentyFourBitBottomUp",
                         f,
                         24,
                         {{7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}},
                         {},
                         {0, 0, 0},
                         false});
    }
    {
        // An optional table in a true-colour file stays with the raster.
        BmpFixture f;
        // In a 24-bit file the four entries are kept exactly as given, not padded the way an
        // indexed table is.
        f.colorsUsed = 4;
        f.table = TableBytes(kFourColors);
        f.pixels = {1, 2, 3, 0};
        cases.push_back({"TwentyFourBitKeepsItsTable", f, 24, {{1, 2, 3}}, kFourColors, {0, 0, 0}, false});
    }
    {
        // The fourth byte of plain 32-bit pixels is kept as it stands.
        BmpFixture f;
        f.bitCount = 32;
        f.width = 2;
        // The fourth bytes 0x80 and 0 come back unchanged; the test body also checks that
        // alphaComposited stays false.
        f.pixels = {1, 2, 3, 0x80, 4, 5, 6, 0};
        cases.push_back(
            {"ThirtyTwoBitKeepsFourthByte", f, 32, {{1, 2, 3, 0x80, 4, 5, 6, 0}}, {}, {0, 0, 0}, false});
    }
    {
        // Channels in an unusual order; no alpha mask gives alpha 0.
        BmpFixture f;
        f.bitCount = 32;
        f.compression = 3;
        f.masks = {0xFF000000, 0x00FF0000, 0x0000FF00};
        f.pixels = {0x77, 0x30, 0x20, 0x10}; // x=0x77, B=0x30, G=0x20, R=0x10
        // The bytes read as the little-endian word 0x10203077. Red's mask picks 0x10, green's 0x20
        // and blue's 0x30, stored as B, G, R, 0. Bit-field 32-bit pages end with all masks at
        // zero.
        cases.push_back(
            {"ThirtyTwoBitFieldsReordered", f, 32, {{0x30, 0x20, 0x10, 0}}, {}, {0, 0, 0}, false});
    }
    {
        // 10-10-10-2 in a V5 header: the top 8 bits of each 10-bit channel, the
        // 2-bit alpha widened by repeating its bits.
        BmpFixture f;
        f.headerSize = 124;
        f.bitCount = 32;
        f.compression = 3;
        f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
        // Red 1023 >> 2 = 255, green 512 >> 2 = 128 and blue 4 >> 2 = 1. Alpha 2 is binary 10,
        // which repeats to 10101010 = 170, so the expected pixel is B, G, R, A = 1, 128, 255, 170.
        const std::uint32_t pixel = (2u << 30) | (1023u << 20) | (512u << 10) | 4u;
        PutU32(f.pixels, pixel);
        cases.push_back(
            {"ThirtyTwoBitTenBitChannelsWithAlpha", f, 32, {{1, 128, 255, 170}}, {}, {0, 0, 0}, false});
    }
    {
        // BI_ALPHABITFIELDS: four masks after a 40-byte header.
        BmpFixture f;
        f.bitCount = 32;
        // Compression 6 takes an alpha mask as a fourth mask. The word 0x40302010 gives red 0x10,
        // green 0x20, blue 0x30 and alpha 0x40, stored as B, G, R, A.
        f.compression = 6;
        f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        f.pixels = {0x10, 0x20, 0x30, 0x40}; // R, G, B, A
        cases.push_back(
            {"ThirtyTwoBitAlphaBitFields", f, 32, {{0x30, 0x20, 0x10, 0x40}}, {}, {0, 0, 0}, false});
    }
    return cases;
}

class BmpDecodeUncompressed : public testing::TestWithParam<UncompressedCase> {};

TEST_P(BmpDecodeUncompressed, GivesTheFileItsOwnFormat) {
    const UncompressedCase& c = GetParam();
    const Raster page = Decode(c.file.Build());
    ASSERT_EQ(page.bitsPerPixel, c.bitsPerPixel);
    // The number of expected rows gives the height, which is always positive even for the top-down
    // file with height -2.
    ASSERT_EQ(page.height, static_cast<int>(c.rows.size()));
    EXPECT_EQ(page.width, c.file.width);
    for (int y = 0; y < page.height; ++y) {
        EXPECT_EQ(RowBytes(page, y), c.rows[y]) << "row " << y;
    }
    EXPECT_EQ(page.colorTable, c.colorTable);
    EXPECT_EQ(page.redMask, c.masks[0]);
    EXPECT_EQ(page.greenMask, c.masks[1]);
    EXPECT_EQ(page.blueMask, c.masks[2]);
    // Only bit-field files bring masks of their own.
    EXPECT_EQ(page.traits.masksFromFile, c.file.bitCount == 16 && c.file.compression == 3);
    EXPECT_EQ(page.traits.os2Header, c.os2Header);
    EXPECT_FALSE(page.traits.screenFormat);
    EXPECT_FALSE(page.traits.alphaComposited);
}

// Each case's name becomes the test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(HeaderKindsAndDepths, BmpDecodeUncompressed, testing::ValuesIn(UncompressedCases()),
                         [](const testing::TestParamInfo<UncompressedCase>& info) {
                             return info.param.name;
                         });

struct Bgr {
    std::uint8_t blue, green, red;
};

// One run-length stream with its expected palette index per pixel, for a file whose table is
// kFourColors.
struct RunLengthCase {
    const char* name;
    int bitCount;
    int width;
    int height;
    Bytes stream;
    std::vector<std::vector<int>> indices; // top-down; -1 = never set (black)
};

// Worked through the first stream, starting from the bottom row: 2,1 writes two pixels of index 1;
// 2,2 writes two of index 2; 0,0 ends the line; 4,3 fills the top row with index 3; and 0,1 ends
// the bitmap.
std::vector<RunLengthCase> RunLengthCases() {
    return {
        {"Rle8RunsAndEndOfLine", 8, 4, 2, {2, 1, 2, 2, 0, 0, 4, 3, 0, 1}, {{3, 3, 3, 3}, {1, 1, 2, 2}}},
        // An absolute run of three is padded to four bytes.
        {"Rle8OddAbsoluteRunIsPadded", 8, 4, 1, {0, 3, 1, 2, 3, 0xAA, 1, 0, 0, 1}, {{1, 2, 3, 0}}},
        // Delta right 2 and up 1: the pixels skipped stay black.
        {"Rle8DeltaLeavesPixelsBlack",
         8,
         4,
         2,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {{-1, -1, -1, 2}, {1, -1, -1, -1}}},
        {"Rle8EarlyEndOfBitmap", 8, 3, 2, {3, 1, 0, 1}, {{-1, -1, -1}, {1, 1, 1}}},
        // Pixels past the right edge are dropped, the row below is untouched.
        {"Rle8RunPastRightEdgeIsClipped", 8, 2, 2, {5, 1, 0, 0, 1, 2, 0, 1}, {{2, -1}, {1, 1}}},
        // A stream that has filled the last row needs no end-of-bitmap code.
        {"Rle8CompleteWithoutEndOfBitmap", 8, 2, 1, {2, 1, 0, 0}, {{1, 1}}},
        {"Rle8DeltaPastLastRowEndsTheImage", 8, 2, 2, {1, 1, 0, 2, 0, 5}, {{-1, -1}, {1, -1}}},
        // Nibbles alternate within an encoded run.
        {"Rle4RunAlternatesNibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        // Five nibbles are three bytes, padded to four.
        {"Rle4OddAbsoluteRunIsPadded", 4, 5, 1, {0, 5, 0x12, 0x30, 0x10, 0xAA, 0, 1}, {{1, 2, 3, 0, 1}}},
        {"Rle4DeltaAndEndOfLine",
         4,
         3,
         2,
         {0, 2, 1, 0, 1, 0x20, 0, 0, 2, 0x33, 0, 1},
         {{3, 3, -1}, {-1, 2, -1}}},
    };
}

class BmpDecodeRunLength : public testing::TestWithParam<RunLengthCase> {};

// Every run-length file decodes to 32 bits per pixel, with colours looked up through the table and
// the table then dropped.
TEST_P(BmpDecodeRunLength, GivesScreenFormatPixels) {
    const RunLengthCase& c = GetParam();
    BmpFixture f;
    f.bitCount = static_cast<std::uint16_t>(c.bitCount);
    // Compression 1 for 8-bit streams and 2 for 4-bit ones; these cases use no other depths.
    f.compression = c.bitCount == 8 ? 1 : 2;
    f.width = c.width;
    f.height = c.height;
    f.colorsUsed = 4;
    f.table = TableBytes(kFourColors);
    f.pixels = c.stream;
    const Raster page = Decode(f.Build());
    ASSERT_EQ(page.bitsPerPixel, 32);
    EXPECT_TRUE(page.traits.screenFormat);
    EXPECT_TRUE(page.colorTable.empty());
    ASSERT_EQ(page.width, c.width);
    ASSERT_EQ(page.height, c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const int index = c.indices[y][x];
            // A value-initialised entry is all zeros, so pixels the stream never sets are expected
            // as 0, 0, 0, 0.
            const ColorEntry color = index < 0 ? ColorEntry{} : kFourColors[index];
            const std::uint8_t* p = page.Row(y) + 4 * x;
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{color.blue, color.green, color.red, 0}))
                << "x " << x << " y " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, BmpDecodeRunLength, testing::ValuesIn(RunLengthCases()),
                         [](const testing::TestParamInfo<RunLengthCase>& info) { return info.param.name; });

// The run 1,200 writes one pixel of index 200 while the table holds only two entries. It must
// decode as black rather than be refused.
TEST(BmpDecode, IndexBeyondAShortTableIsBlackInARunLengthImage) {
    BmpFixture f;
    f.bitCount = 8;
    f.compression = 1;
    f.colorsUsed = 2;
    f.table = TableBytes({kFourColors[0], kFourColors[1]});
    f.pixels = {1, 200, 0, 1};
    const Raster page = Decode(f.Build());
    EXPECT_EQ(Bytes(page.Row(0), page.Row(0) + 4), (Bytes{0, 0, 0, 0}));
}

// A valid 8-bit file of 3 x 2 pixels with a 4-entry table; the corruptions below
// change one thing each.
BmpFixture ValidEightBit() {
    BmpFixture f;
    f.bitCount = 8;
    f.width = 3;
    f.height = 2;
    f.colorsUsed = 4;
    f.table = TableBytes(kFourColors);
    // Rows are 3 bytes padded to 4, with the bottom row first.
    f.pixels = {0, 1, 2, 0, 3, 2, 1, 0};
    return f;
}

// Runs of three pixels of index 1, end of line, three of index 2, end of bitmap: each row is
// filled exactly.
BmpFixture ValidRle8() {
    BmpFixture f = ValidEightBit();
    f.compression = 1;
    f.pixels = {3, 1, 0, 0, 3, 2, 0, 1};
    return f;
}

// A 16-bit 5-6-5 bit-field file that the bit-field corruptions start from.
BmpFixture ValidBitFields16() {
    BmpFixture f;
    f.bitCount = 16;
    f.compression = 3;
    f.masks = {0xF800, 0x07E0, 0x001F};
    f.pixels = {0, 0, 0, 0};
    return f;
}

// Holds a builder rather than the bytes, so each file is made when its test runs.
struct CorruptCase {
    const char* name;
    std::function<Bytes()> make;
};

// Copies the base function and the change, and rebuilds the base on every call, so no case changes
// a fixture another case uses.
template <typename Change> std::function<Bytes()> Changed(BmpFixture (*base)(), Change change) {
    return [base, change] {
        BmpFixture f = base();
        change(f);
        return f.Build();
    };
}

// Edits the built bytes, which lets a header field be set to a value that disagrees with the rest
// of the file. Offset 10 is the pixel-data offset and 14 the header size in the BMP layout.
template <typename Change> std::function<Bytes()> Patched(Change change) {
    return [change] {
        Bytes file = ValidEightBit().Build();
        change(file);
        return file;
    };
}

std::vector<CorruptCase> CorruptCases() {
    return {
        {"EmptyFile", [] { return Bytes{}; }},
        {"BadMagic", Patched([](Bytes& b) { b[1] = 'A'; })},
        {"HeaderCutShort", Patched([](Bytes& b) { b.resize(30); })},
        {"UnknownHeaderSize", Patched([](Bytes& b) { SetU32(b, 14, 66); })},
        {"HeaderSizeBeyondFile", Patched([](Bytes& b) {
             // Claims a 124-byte header, then cuts the whole file to 100 bytes.
             SetU32(b, 14, 124);
             b.resize(100);
         })},
        {"PlanesNotOne", Changed(ValidEightBit, [](BmpFixture& f) { f.planes = 2; })},
        {"BitCountUnknown", Changed(ValidEightBit, [](BmpFixture& f) { f.bitCount = 30000; })},
        {"SixtyFourBits", Changed(ValidEightBit,
                                  [](BmpFixture& f) {
                                      f.bitCount = 64;
                                      // 3 pixels x 8 bytes x 2 rows = 48 bytes of pixel data, so
                                      // only the bit count can cause the refusal.
                                      f.pixels.resize(48);
                                  })},
        {"CoreHeaderSixteenBits", Changed(ValidEightBit,
                                          [](BmpFixture& f) {
                                              // The 12-byte header is refused with 16 bits,
                                              // although it decodes with 8 and 24.
                                              f.headerSize = 12;
                                              f.bitCount = 16;
                                          })},
        {"ZeroWidth", Changed(ValidEightBit, [](BmpFixture& f) { f.width = 0; })},
        {"NegativeWidth", Changed(ValidEightBit, [](BmpFixture& f) { f.width = -3; })},
        {"ZeroHeight", Changed(ValidEightBit, [](BmpFixture& f) { f.height = 0; })},
        {"MostNegativeHeight", Changed(ValidEightBit, [](BmpFixture& f) { f.height = INT32_MIN; })},
        {"EmbeddedJpeg", Changed(ValidEightBit, [](BmpFixture& f) { f.compression = 4; })},
        {"EmbeddedPng", Changed(ValidEightBit, [](BmpFixture& f) { f.compression = 5; })},
        {"UnknownCompression", Changed(ValidEightBit, [](BmpFixture& f) { f.compression = 11; })},
        {"PixelOffsetBeyondFile",
         Patched([](Bytes& b) { SetU32(b, 10, static_cast<std::uint32_t>(b.size() + 1)); })},
        {"PixelOffsetInsideHeader", Patched([](Bytes& b) { SetU32(b, 10, 20); })},
        {"ColorTableBeyondFile", Changed(ValidEightBit, [](BmpFixture& f) { f.colorsUsed = 305402420; })},
        {"PixelDataCutShort", Patched([](Bytes& b) { b.pop_back(); })},
        {"PixelDataMissing", Patched([](Bytes& b) { b.resize(b.size() - 8); })},
        {"BitFieldsMaskWithNoBits", Changed(ValidBitFields16, [](BmpFixture& f) { f.masks[2] = 0; })},
        {"BitFieldsMasksOverlap", Changed(ValidBitFields16, [](BmpFixture& f) { f.masks[1] = 0x0FE0; })},
        {"BitFieldsMaskNotContiguous", Changed(ValidBitFields16, [](BmpFixture& f) { f.masks[0] = 0xA800; })},
        {"BitFieldsMaskBeyondSixteenBits",
         Changed(ValidBitFields16, [](BmpFixture& f) { f.masks[0] = 0x1F800; })},
        {"BitFieldsMasksCutShort", Patched([](Bytes& b) {
             // Sets the bit count (offset 28) to 16 and the compression (offset 30) to 3. Cutting
             // the file to 60 bytes leaves too little room for the twelve mask bytes, which would
             // need up to 54 + 12 = 66.
             b[28] = 16;
             SetU32(b, 30, 3);
             b.resize(60);
         })},
        {"BitFieldsOnTwentyFourBits", Changed(ValidBitFields16, [](BmpFixture& f) { f.bitCount = 24; })},
        {"Os2HuffmanCompression", Changed(ValidEightBit,
                                          [](BmpFixture& f) {
                                              // Under a 64-byte header these values are refused;
                                              // the case name gives the compression they stand for
                                              // there.
                                              f.headerSize = 64;
                                              f.bitCount = 1;
                                              f.compression = 3;
                                          })},
        {"Os2Rle24Compression", Changed(ValidEightBit,
                                        [](BmpFixture& f) {
                                            f.headerSize = 64;
                                            f.bitCount = 24;
                                            f.compression = 4;
                                        })},
        {"Rle8OnFourBits", Changed(ValidRle8, [](BmpFixture& f) { f.bitCount = 4; })},
        {"Rle4OnEightBits", Changed(ValidRle8, [](BmpFixture& f) { f.compression = 2; })},
        {"RunLengthTopDown", Changed(ValidRle8, [](BmpFixture& f) { f.height = -2; })},
        {"RunLengthStreamEndsEarly", Changed(ValidRle8, [](BmpFixture& f) { f.pixels.resize(4); })},
        {"RunLengthStreamOddByte", Changed(ValidRle8,
                                           [](BmpFixture& f) {
                                               // The second run has its count but no index byte.
                                               f.pixels = {3, 1, 0, 0, 3};
                                           })},
        {"RunLengthAbsoluteRunCut", Changed(ValidRle8,
                                            [](BmpFixture& f) {
                                                // An absolute run announces three bytes and gives
                                                // two.
                                                f.pixels = {0, 3, 1, 2};
                                            })},
        {"RunLengthDeltaCut", Changed(ValidRle8,
                                      [](BmpFixture& f) {
                                          // A delta needs two offset bytes and has only one.
                                          f.pixels = {0, 2, 1};
                                      })},
    };
}

class BmpDecodeCorrupt : public testing::TestWithParam<CorruptCase> {};

TEST_P(BmpDecodeCorrupt, IsRefused) {
    const Bytes file = GetParam().make();
    Raster page;
    EXPECT_THROW(DecodeBmp(file, page), EngineError);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpDecodeCorrupt, testing::ValuesIn(CorruptCases()),
                         [](const testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// Guards the corruption table: since each base decodes, any refusal above comes from the one
// change made to it.
TEST(BmpDecode, CorruptionTableStartsFromValidFiles) {
    for (const auto base : {ValidEightBit, ValidRle8, ValidBitFields16}) {
        EXPECT_NO_THROW(Decode(base().Build()));
    }
}

TEST(BmpDecode, AbsurdSizesAreRefusedBeforeMemoryIsTaken) {
    struct Size {
        std::int32_t width, height;
    };
    // Too many pixels to hold, and a size that could be held but whose pixel data is not in the file.
    for (const Size size : {Size{100000, 100000}, Size{3000000, -2000000}, Size{30000, 30000}}) {
        BmpFixture f;
        f.width = size.width;
        f.height = size.height;
        f.pixels = {1, 2, 3, 0};
        Raster page;
        EXPECT_THROW(DecodeBmp(f.Build(), page), EngineError) << size.width << " x " << size.height;
        // Zero capacity shows that no pixel buffer was reserved before the refusal. At 24 bits
        // 30000 x 30000 needs 90000 bytes per row, about 2.7e9 in all, and the file holds 4.
        EXPECT_EQ(page.pixels.capacity(), 0u);
    }
}

TEST(BmpDecode, ARunLengthStreamCutShortIsRefusedBeforeMemoryIsTaken) {
    // 3.6 GB of raster claimed, one run given.
    BmpFixture f = ValidRle8();
    f.width = 30000;
    f.height = 30000;
    // One run of three pixels, then the stream ends without a line or bitmap end.
    f.pixels = {3, 1};
    Raster page;
    EXPECT_THROW(DecodeBmp(f.Build(), page), EngineError);
    EXPECT_EQ(page.pixels.capacity(), 0u);
}

TEST(BmpTinyHuge, ARunLengthStreamCutShortIsRefusedWithoutTakingItsRaster) {
    // Runs the decode in a child process limited to 256 MiB. A 127 x 4259904 raster at 4 bytes per
    // pixel needs 2,164,031,232 bytes, so a "refused" result within the limit means the refusal
    // came before the raster was allocated.
    SKIP_WITHOUT_CORPUS("tiny-huge");
    EXPECT_EQ(fixtures::DecodeInLimitedChild(DecodeBmp,
                                             fixtures::CorpusPath("tiny-huge") / "rle4-cut-127x4259904.bmp",
                                             256 * fixtures::kMiB),
              "refused");
}

TEST(BmpTinyHuge, ARunLengthStreamEndingEarlyDecodesTakingItsRasterOnce) {
    SKIP_WITHOUT_CORPUS("tiny-huge");
    // The same raster size at 4 bytes per pixel. The limit allows that much plus 256 MiB, so a
    // second copy of the raster would not fit.
    const std::uint64_t rasterBytes = std::uint64_t{4 * 127} * 4259904;
    EXPECT_EQ(fixtures::DecodeInLimitedChild(
                  DecodeBmp, fixtures::CorpusPath("tiny-huge") / "rle4-ends-early-127x4259904.bmp",
                  rasterBytes + 256 * fixtures::kMiB),
              "decoded 127 x 4259904");
}

// The second decode must clear the first file's os2Header trait and its 256-entry table from the
// same Raster.
TEST(BmpDecode, ReusedRasterKeepsNothingOfThePreviousPage) {
    Raster page;
    BmpFixture core = ValidEightBit();
    core.headerSize = 12;
    core.table = TableBytes(kFourColors, true);
    DecodeBmp(core.Build(), page);
    ASSERT_TRUE(page.traits.os2Header);
    BmpFixture plain;
    plain.pixels = {1, 2, 3, 0};
    DecodeBmp(plain.Build(), page);
    EXPECT_EQ(page.bitsPerPixel, 24);
    EXPECT_FALSE(page.traits.os2Header);
    EXPECT_TRUE(page.colorTable.empty());
    EXPECT_EQ(RowBytes(page, 0), (Bytes{1, 2, 3}));
}

// ---- The public BMP suite ----

std::filesystem::path SuiteDir() {
    return fixtures::CorpusPath("bmpsuite");
}

struct Rgba {
    int width = 0;
    int height = 0;
    Bytes pixels; // R, G, B, A per pixel, rows top-down
};

// Reads a PNG reference into 8-bit RGBA. 16-bit samples are scaled to 8 bits
// (rounded): these references hold channels that are wider than 8 bits.
bool ReadPngRows(png_structp png, png_infop info, Rgba& out, std::vector<std::uint16_t>& samples) {
    // libpng reports errors by jumping back here, including the read callback's "cut short" error,
    // and the function then returns false.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    // These transforms bring every PNG type to four 16-bit samples per pixel: palettes and grey
    // expanded, grey copied to RGB, an opaque alpha added after the colours, and 8-bit samples
    // widened to 16.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    // PNG stores 16-bit samples big-endian. Swapping them lets the uint16_t buffer read them as
    // numbers on a little-endian host.
    png_set_swap(png);
    png_set_expand_16(png);
    // Makes the width, height and row layout reflect the transforms before the buffer is sized.
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    // Four 16-bit samples per pixel, matching the filler and RGB transforms above.
    samples.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        png_read_row(
            png, reinterpret_cast<png_bytep>(samples.data() + static_cast<std::size_t>(y) * out.width * 4),
            nullptr);
    }
    return true;
}

std::optional<Rgba> ReadPng(const std::filesystem::path& path) {
    const Bytes file = fixtures::FileBytes(path);
    // Anything without the 8-byte PNG signature counts as unreadable without calling into libpng.
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
        const Bytes* file;
        std::size_t position;
    } source{&file, 0};
    // Serves libpng from the file bytes already in memory. The lambda captures nothing, so it
    // converts to the plain callback pointer libpng takes.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // Checks the remaining byte count before copying, so the read never runs past the end of
        // the file.
        if (s->file->size() - s->position < length) {
            png_error(p, "reference cut short");
        }
        std::memcpy(data, s->file->data() + s->position, length);
        s->position += length;
    });
    Rgba out;
    std::vector<std::uint16_t> samples;
    const bool ok = ReadPngRows(png, info, out, samples);
    // Frees both structures whether or not the rows were read.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return std::nullopt;
    }
    out.pixels.reserve(samples.size());
    for (const std::uint16_t v : samples) {
        // Rounds to the nearest 8-bit level: an 8-bit value v, widened by libpng to 257 v, comes
        // back as v exactly, and 65535 gives (65535 + 128) / 257 = 255.
        out.pixels.push_back(static_cast<std::uint8_t>((v + 128) / 257));
    }
    return out;
}

// Scales a masked field to 0 to 255 with rounding. For mask 0x001F, field 16 gives (16 x 255 + 15)
// / 31 = 132, and field 31 gives 255. A zero mask gives 0 and never enters the shift loop.
std::uint8_t Scale(std::uint32_t word, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint8_t>((((word & mask) >> shift) * 255 + max / 2) / max);
}

// The colour of every pixel of a decoded page, worked out independently of the decoder.
Rgba ToRgba(const Raster& page) {
    Rgba out;
    out.width = page.width;
    out.height = page.height;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (int x = 0; x < page.width; ++x) {
            // Alpha stays 255 except in 32-bit pages, which supply their own fourth byte.
            std::uint8_t r = 0, g = 0, b = 0, a = 255;
            if (page.bitsPerPixel <= 8) {
                const int bits = page.bitsPerPixel;
                const int bit = x * bits;
                // Indices are packed from the high bits down: at 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with a shift of 8 - 4 - 4 = 0, the low nibble.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // at() throws for an index past the table.
                const ColorEntry& e = page.colorTable.at(index);
                r = e.red, g = e.green, b = e.blue;
            } else if (page.bitsPerPixel == 16) {
                // 16-bit pixels are little-endian words, split with the page's own masks.
                const std::uint32_t word = row[2 * x] | (row[2 * x + 1] << 8);
                r = Scale(word, page.redMask), g = Scale(word, page.greenMask),
                b = Scale(word, page.blueMask);
            } else {
                const std::uint8_t* p = row + x * (page.bitsPerPixel / 8);
                // 24- and 32-bit pages store blue, green and red in that order.
                b = p[0], g = p[1], r = p[2];
                if (page.bitsPerPixel == 32) {
                    a = p[3];
                }
            }
            out.pixels.insert(out.pixels.end(), {r, g, b, a});
        }
    }
    return out;
}

// Empty when the page matches the reference within `tolerance` levels per
// channel, otherwise where it first differs. Colours are compared as they show
// through the reference's alpha (the references hold black under transparent
// pixels); `withAlpha` compares the alpha channel too.
std::string Difference(const Rgba& page, const Rgba& reference, int tolerance, bool withAlpha) {
    if (page.width != reference.width || page.height != reference.height) {
        return "size " + std::to_string(page.width) + " x " + std::to_string(page.height) + " against " +
               std::to_string(reference.width) + " x " + std::to_string(reference.height);
    }
    for (std::size_t i = 0; i < page.pixels.size(); ++i) {
        // The offset of this pixel's alpha byte: for i = 5 it is 5 - 1 + 3 = 7.
        const std::size_t alphaAt = i - i % 4 + 3;
        const int alpha = reference.pixels[alphaAt];
        int ours = page.pixels[i];
        int theirs = reference.pixels[i];
        if (i == alphaAt && !withAlpha) {
            continue;
        }
        if (i != alphaAt) {
            // Both sides are weighted by the reference's alpha with rounding, so under alpha 0
            // they become 0 and cannot differ.
            ours = (ours * alpha + 127) / 255;
            theirs = (theirs * alpha + 127) / 255;
        }
        if (std::abs(ours - theirs) > tolerance) {
            const std::size_t pixel = i / 4;
            std::ostringstream where;
            where << "pixel " << pixel % page.width << "," << pixel / page.width << " channel " << i % 4
                  << ": " << int(page.pixels[i]) << " against " << int(reference.pixels[i]);
            return where.str();
        }
    }
    return {};
}

// The acceptable reference renderings of every suite file, from REFERENCE-MAP.tsv.
std::map<std::string, std::vector<std::string>> ReferenceMap() {
    std::map<std::string, std::vector<std::string>> map;
    // A missing file gives an empty map, and the good-file test then fails on its count.
    std::ifstream in(SuiteDir() / "REFERENCE-MAP.tsv");
    std::string line;
    // Drops the first line, the column headings.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, header, references;
        std::getline(fields, file, '\t');
        std::getline(fields, header, '\t');
        // The second column is read and ignored; the rest of the line is a space-separated list of
        // references.
        std::getline(fields, references);
        std::istringstream list(references);
        std::string item;
        while (list >> item) {
            // Only references under "html/" are kept, and they are grouped by file name.
            if (item.rfind("html/", 0) == 0) {
                map[file].push_back(item);
            }
        }
    }
    return map;
}

// How a decoded suite file is held against its reference.
struct Comparison {
    // Channels narrower or wider than 8 bits: the references round differently by up to one level.
    int tolerance = 0;
    // Also compares the alpha channel, not only the colours weighted by it.
    bool withAlpha = false;
    // The pixels as stored, where a colour profile (which is not applied) would swap red and green.
    bool redGreenSwapped = false;
};

// Decodes a suite file and compares it with any of its references; empty on a match.
std::string MatchReferences(const std::string& file, const std::vector<std::string>& references,
                            const Comparison& comparison) {
    Raster page;
    try {
        DecodeBmp(fixtures::FileBytes(SuiteDir() / file), page);
    } catch (const EngineError& error) {
        // A refusal becomes the message, so a good file the decoder refuses fails with the reason
        // shown.
        return std::string("refused: ") + error.what();
    }
    Rgba decoded = ToRgba(page);
    if (comparison.redGreenSwapped) {
        // Swaps the first two bytes of every pixel, red and green.
        for (std::size_t i = 0; i < decoded.pixels.size(); i += 4) {
            std::swap(decoded.pixels[i], decoded.pixels[i + 1]);
        }
    }
    std::string differences;
    // Tries each reference in order and stops at the first match, so one acceptable rendering is
    // enough.
    for (const std::string& name : references) {
        const std::optional<Rgba> reference = ReadPng(SuiteDir() / name);
        if (!reference) {
            differences += name + ": reference unreadable; ";
            continue;
        }
        const std::string difference =
            Difference(decoded, *reference, comparison.tolerance, comparison.withAlpha);
        if (difference.empty()) {
            return {};
        }
        differences += name + ": " + difference + "; ";
    }
    // A file with no references fails as "no reference" rather than passing.
    return differences.empty() ? "no reference" : differences;
}

TEST(BmpSuite, EveryGoodFileMatchesItsReference) {
    SKIP_WITHOUT_CORPUS("bmpsuite");
    const auto references = ReferenceMap();
    int checked = 0;
    for (const auto& [file, names] : references) {
        // Only files under "g/" are compared here.
        if (file.rfind("g/", 0) != 0) {
            continue;
        }
        ++checked;
        const bool fiveOrSixBitChannels = file.find("rgb16") != std::string::npos;
        // The braces set only the tolerance: 1 for 16-bit files, otherwise 0.
        EXPECT_EQ(MatchReferences(file, names, {fiveOrSixBitChannels ? 1 : 0}), "") << file;
    }
    // Fails when the map lists no good files, so a missing or empty map does not pass unnoticed.
    EXPECT_GT(checked, 0) << "REFERENCE-MAP.tsv lists no good files";
}

TEST(BmpSuite, EveryBadFileFailsCleanlyOrDecodes) {
    SKIP_WITHOUT_CORPUS("bmpsuite");
    // Decoded where the pixel data can be read safely: absurd density or size
    // fields that are not needed, indices past the table (shown black), run-length
    // streams whose runs past the right edge are clipped. Everything else is refused.
    const std::map<std::string, bool> decodes = {
        {"badbitcount.bmp", false},    {"badbitssize.bmp", true}, {"baddens1.bmp", true},
        {"baddens2.bmp", true},        {"badfilesize.bmp", true}, {"badheadersize.bmp", false},
        {"badpalettesize.bmp", false}, {"badplanes.bmp", false},  {"badrle.bmp", true},
        {"badrle4.bmp", true},         {"badrle4bis.bmp", true},  {"badrle4ter.bmp", true},
        {"badrlebis.bmp", true},       {"badrleter.bmp", true},   {"badwidth.bmp", false},
        {"pal8badindex.bmp", true},    {"reallybig.bmp", false},  {"rgb16-880.bmp", false},
        {"rletopdown.bmp", false},     {"shortfile.bmp", false},
    };
    // Each file in "b" must both be decoded or refused as the table says and have a row in it. The
    // ASSERT stops at the first file without one.
    for (const auto& entry : std::filesystem::directory_iterator(SuiteDir() / "b")) {
        const std::string name = entry.path().filename().string();
        Raster page;
        bool decoded = false;
        try {
            DecodeBmp(fixtures::FileBytes(entry.path()), page);
            decoded = true;
        } catch (const EngineError&) {
        }
        const auto expected = decodes.find(name);
        ASSERT_NE(expected, decodes.end()) << name << " has no decision in the table";
        EXPECT_EQ(decoded, expected->second) << name;
    }
}

// What becomes of each questionable file: decoded and compared with the named
// reference, or refused.
struct QuestionableCase {
    const char* file;
    bool decodes;
    std::vector<std::string> references;
    Comparison comparison;
};

// The fields are set in declaration order: tolerance, then withAlpha.
constexpr Comparison kExact{};
constexpr Comparison kScaled{1};
constexpr Comparison kScaledWithAlpha{1, true};
constexpr Comparison kExactWithAlpha{0, true};

// Files marked as refused carry no references. The brace triple { 0, false, true } sets
// redGreenSwapped for one file.
const std::vector<QuestionableCase> kQuestionable = {
    {"q/pal1huffmsb.bmp", false, {}, kExact}, // OS/2 Huffman 1D compression
    {"q/pal1p1.bmp", true, {"html/pal1p1.png"}, kExact},
    {"q/pal2.bmp", true, {"html/pal2.png"}, kExact}, // two-bit indices widened to four bits
    {"q/pal2color.bmp", true, {"html/pal2color.png"}, kExact},
    // Pixels the run-length stream leaves unset are black.
    {"q/pal4rlecut.bmp", true, {"html/pal4rlecut-b.png"}, kExact},
    {"q/pal4rletrns.bmp", true, {"html/pal4rletrns-b.png"}, kExact},
    {"q/pal8rlecut.bmp", true, {"html/pal8rlecut-b.png"}, kExact},
    {"q/pal8rletrns.bmp", true, {"html/pal8rletrns-b.png"}, kExact},
    {"q/pal8offs.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8oversizepal.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2-hs.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2-sz.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2sp.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2v2.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2v2-16.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2v2-sz.bmp", true, {"html/pal8.png"}, kExact},
    {"q/pal8os2v2-40sz.bmp", true, {"html/pal8.png"}, kExact},
    {"q/rgb16-231.bmp", true, {"html/rgb16-231.png"}, kScaled},
    {"q/rgb16-3103.bmp", true, {"html/rgb16-3103.png"}, kScaled},
    {"q/rgb16faketrns.bmp", true, {"html/rgb16.png"}, kScaled}, // the unused bit is not alpha
    // A 16-bit raster keeps no alpha: the colours are compared where they show.
    {"q/rgba16-1924.bmp", true, {"html/rgba16-1924.png"}, kScaled},
    {"q/rgba16-4444.bmp", true, {"html/rgba16-4444.png"}, kScaled},
    {"q/rgba16-5551.bmp", true, {"html/rgba16-5551.png"}, kScaled},
    {"q/rgb24jpeg.bmp", false, {}, kExact}, // embedded JPEG stream
    {"q/rgb24png.bmp", false, {}, kExact},  // embedded PNG stream
    {"q/rgb24largepal.bmp", true, {"html/rgb24.png"}, kExact},
    // Colour profiles are not applied.
    {"q/rgb24prof.bmp", true, {"html/rgb24.png"}, kExact},
    {"q/rgb24prof2.bmp", true, {"html/rgb24.png"}, {0, false, true}},
    {"q/rgb24lprof.bmp", true, {"html/rgb24.png"}, kExact},
    {"q/rgb24rle24.bmp", false, {}, kExact}, // OS/2 RLE24 compression
    {"q/rgb32-111110.bmp", true, {"html/rgb24.png"}, kScaled},
    {"q/rgb32-7187.bmp", true, {"html/rgb32-7187.png"}, kScaled},
    {"q/rgb32-xbgr.bmp", true, {"html/rgb24.png"}, kExact},
    {"q/rgb32fakealpha.bmp", true, {"html/rgb24.png"}, kExact}, // the unused byte is not alpha
    {"q/rgb32h52.bmp", true, {"html/rgb24.png"}, kExact},
    {"q/rgba32-1.bmp", true, {"html/rgba32.png"}, kExactWithAlpha},
    {"q/rgba32-2.bmp", true, {"html/rgba32.png"}, kExactWithAlpha},
    {"q/rgba32-1010102.bmp", true, {"html/rgba32-1010102.png"}, kScaledWithAlpha},
    {"q/rgba32-61754.bmp", true, {"html/rgba32-61754.png"}, kScaledWithAlpha},
    {"q/rgba32-81284.bmp", true, {"html/rgba32-81284.png"}, kScaledWithAlpha},
    {"q/rgba32abf.bmp", true, {"html/rgba32.png"}, kExactWithAlpha},
    {"q/rgba32h56.bmp", true, {"html/rgba32.png"}, kExactWithAlpha},
    {"q/rgba64.bmp", false, {}, kExact}, // 64 bits per pixel
    {"x/ba-bm.bmp", false, {}, kExact},  // OS/2 bitmap array, not a bitmap
};

TEST(BmpSuite, EveryQuestionableFileHasADecidedOutcome) {
    SKIP_WITHOUT_CORPUS("bmpsuite");
    std::size_t listed = 0;
    for (const QuestionableCase& c : kQuestionable) {
        if (c.decodes) {
            EXPECT_EQ(MatchReferences(c.file, c.references, c.comparison), "") << c.file;
        } else {
            Raster page;
            EXPECT_THROW(DecodeBmp(fixtures::FileBytes(SuiteDir() / c.file), page), EngineError) << c.file;
        }
        // Only "q/" entries are counted, so the "x/" row does not count toward the total.
        listed += std::string(c.file).rfind("q/", 0) == 0;
    }
    std::size_t present = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteDir() / "q")) {
        present += entry.path().extension() == ".bmp";
    }
    // Counts are compared, not names, so a new file in "q" without a row makes the totals differ.
    EXPECT_EQ(listed, present) << "a questionable file has no decision in the table";
}

// Every level of a 5- and a 6-bit channel, widened to 8 bits by repeating its
// bits, the same in a 16-bit page (kept as words, widened when drawn) and in a
// 32-bit bit-field page (widened as it is decoded).
constexpr std::uint8_t kFiveBitLevels[32] = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,
                                             90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                             181, 189, 198, 206, 214, 222, 231, 239, 247, 255};
// Each level repeats the bits of its 6-bit value: 32 is 100000, which becomes 10000010 = 130.
constexpr std::uint8_t kSixBitLevels[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,
                                            52,  56,  60,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101,
                                            105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154,
                                            158, 162, 166, 170, 174, 178, 182, 186, 190, 195, 199, 203, 207,
                                            211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};

TEST(BmpDecode, FiveAndSixBitChannelsWidenAlikeInSixteenAndThirtyTwoBitPages) {
    constexpr int kWidth = 64;
    const std::vector<std::uint32_t> masks = {0xF800, 0x07E0, 0x001F};
    BmpFixture sixteen;
    sixteen.bitCount = 16;
    sixteen.compression = 3;
    sixteen.masks = masks;
    sixteen.width = kWidth;
    // The 32-bit fixture copies the 16-bit masks, compression and width, so only the depth
    // differs.
    BmpFixture thirtyTwo = sixteen;
    thirtyTwo.bitCount = 32;
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        // Red x % 32 goes in bits 11 to 15, green x in bits 5 to 10, and blue 31 - x % 32 in bits
        // 0 to 4. For example x = 33 gives red 1, green 33 and blue 30, so the 64 pixels cover
        // every green level and each red and blue level twice.
        const std::uint32_t word = (x % 32) << 11 | x << 5 | (31 - x % 32);
        fixtures::PutU16(sixteen.pixels, word);
        fixtures::PutU32(thirtyTwo.pixels, word);
    }
    const Raster drawn = Decode(sixteen.Build());
    ASSERT_EQ(drawn.bitsPerPixel, 16);
    Bytes rgb(kWidth * 3);
    // The 16-bit page keeps its words; the row converter widens them to R, G, B bytes when row 0
    // is drawn.
    RgbRowConverter(drawn).Convert(0, rgb.data());
    const Raster decoded = Decode(thirtyTwo.Build());
    ASSERT_EQ(decoded.bitsPerPixel, 32);
    for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t red = kFiveBitLevels[x % 32];
        const std::uint8_t green = kSixBitLevels[x];
        const std::uint8_t blue = kFiveBitLevels[31 - x % 32];
        EXPECT_EQ(Bytes(rgb.begin() + 3 * x, rgb.begin() + 3 * x + 3), (Bytes{red, green, blue}))
            << "x " << x;
        const std::uint8_t* pixel = decoded.Row(0) + 4 * x;
        // The 32-bit page was widened during decoding and stores blue, green, red, so the same
        // levels are expected in reverse order.
        EXPECT_EQ(Bytes(pixel, pixel + 3), (Bytes{blue, green, red})) << "x " << x;
    }
}

} // namespace
} // namespace vornalis
