/*
 * Checks the per-page composing steps. CreepShift spreads a creep allowance across nested sheets,
 * MakeBlankPage makes filler pages, and TurnHalfWay rotates a page by half a turn. HalfColumns and
 * KeepHalf cut a spread down to the page half it holds. PixelBits reads pixels straight from the
 * bytes, so the rotation and cut tests check every bit depth against an untouched copy. Random
 * contents come from fixed seeds, so any failure repeats.
 */
#include "Error.h"
#include "compose/BlankPage.h"
#include "compose/Creep.h"
#include "compose/HalfTurn.h"
#include "compose/PageHalf.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vornalis {
namespace {

// The shift is creep * sheet / (sheetCount - 1), rounded with halves going away from zero: 10 over
// 4 sheets gives 3.33 and 6.67, which round to 3 and 7. The int32 maximum over 3 sheets gives
// 1073741823.5 in the middle, expected as 1073741824, with the last sheet at exactly the maximum,
// so the arithmetic cannot wrap in 32 bits.
TEST(CreepShift, GrowsFromNoneOnTheOutermostSheetToAllOnTheInnermost) {
    struct Case {
        std::int32_t creep;
        std::size_t sheetCount;
        std::vector<std::int32_t> shifts; // per sheet, outermost first
    };
    const Case cases[] = {
        {10, 3, {0, 5, 10}},
        {5, 3, {0, 3, 5}},      // 2.5 rounds away from zero
        {3, 3, {0, 2, 3}},      // 1.5 too
        {1, 3, {0, 1, 1}},      // and 0.5
        {10, 4, {0, 3, 7, 10}}, // 3.33 and 6.67
        {7, 1, {0}},            // one sheet does not move
        {0, 5, {0, 0, 0, 0, 0}},
        {std::numeric_limits<std::int32_t>::max(),
         3,
         {0, 1073741824, std::numeric_limits<std::int32_t>::max()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.creep) + " over " + std::to_string(c.sheetCount) + " sheets");
        std::vector<std::int32_t> shifts;
        for (std::size_t sheet = 0; sheet < c.sheetCount; ++sheet) {
            shifts.push_back(CreepShift(c.creep, sheet, c.sheetCount));
        }
        EXPECT_EQ(shifts, c.shifts);
    }
}

// A negative creep throws even for a single sheet, where any creep would give no shift.
TEST(CreepShift, RefusesANegativeCreep) {
    EXPECT_THROW(CreepShift(-1, 0, 3), EngineError);
    EXPECT_THROW(CreepShift(-1, 0, 1), EngineError);
}

// Starts from an 8-bit paletted raster with alphaComposited set, to show that MakeBlankPage
// replaces the format, palette and traits and not only the size. A zero width throws.
TEST(MakeBlankPage, IsAWhite24BitPageOfTheSizeAsked) {
    Raster page;
    page.Reset(3, 3, 8);
    page.colorTable.resize(256);
    page.traits.alphaComposited = true;
    MakeBlankPage(page, 7, 4);
    EXPECT_EQ(page.width, 7);
    EXPECT_EQ(page.height, 4);
    EXPECT_EQ(page.bitsPerPixel, 24);
    EXPECT_TRUE(page.colorTable.empty());
    EXPECT_FALSE(page.traits.alphaComposited);
    for (int y = 0; y < page.height; ++y) {
        EXPECT_TRUE(
            std::all_of(page.Row(y), page.Row(y) + 3 * page.width, [](std::uint8_t b) { return b == 255; }));
    }
    EXPECT_THROW(MakeBlankPage(page, 0, 4), EngineError);
}

// The bits of pixel x of row y, read without the engine's helpers.
std::uint32_t PixelBits(const Raster& raster, int x, int y) {
    const std::uint8_t* row = raster.Row(y);
    const int bits = raster.bitsPerPixel;
    // Sub-byte pixels are packed with the first pixel in the high bits. At 4 bits, pixel 1 starts
    // at bit 4 and is shifted by 8 - 4 - 4 = 0, giving the low nibble.
    if (bits < 8) {
        const int bit = x * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    // Wider pixels have their bytes joined into one number, which only needs to compare equal, not
    // follow any channel order.
    std::uint32_t value = 0;
    for (int k = 0; k < bits / 8; ++k) {
        value = value << 8 | row[x * bits / 8 + k];
    }
    return value;
}

// Width 11 makes the 1-bit and 4-bit rows end mid-byte, and the heights cover both odd and even.
// Pixel (x, y) must come from (10 - x, height - 1 - y), and the palette must be unchanged.
TEST(TurnHalfWay, PutsEveryPixelAtThePlaceOppositeTheCentre) {
    std::mt19937 random(7);
    for (const int bitsPerPixel : {1, 4, 8, 16, 24, 32}) {
        for (const int height : {1, 3, 4}) {
            SCOPED_TRACE(std::to_string(bitsPerPixel) + " bits, " + std::to_string(height) + " rows");
            Raster original;
            original.Reset(11, height, bitsPerPixel);
            std::generate(original.pixels.begin(), original.pixels.end(),
                          [&] { return static_cast<std::uint8_t>(random()); });
            original.colorTable = {{1, 2, 3, 0}, {4, 5, 6, 0}};
            Raster turned = original;
            TurnHalfWay(turned);
            EXPECT_EQ(turned.width, original.width);
            EXPECT_EQ(turned.height, original.height);
            EXPECT_EQ(turned.colorTable, original.colorTable);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < original.width; ++x) {
                    ASSERT_EQ(PixelBits(turned, x, y), PixelBits(original, 10 - x, height - 1 - y))
                        << "pixel " << x << "," << y;
                }
            }
        }
    }
}

// Columns as first-count: the first half in reading order takes the odd pixel,
// and an overlap reaches past the cut on both halves.
TEST(HalfColumns, CutsAtTheMiddleAndReachesTheOverlapPast) {
    struct Case {
        std::int64_t width;
        Binding binding;
        std::int32_t overlap;
        ColumnSpan right;
        ColumnSpan left;
    };
    // Without overlap the cut is at width / 2, and the odd pixel goes to the half read first: with
    // right binding the right half gets 6 of 11, with left binding the left half does. Overlap
    // widens each half toward the other. For 11, right binding, overlap 2, the right half's start
    // moves from 5 to 3 and the left half's count grows from 5 to 7.
    const Case cases[] = {
        {10, Binding::right, 0, {5, 5}, {0, 5}},  {10, Binding::left, 0, {5, 5}, {0, 5}},
        {11, Binding::right, 0, {5, 6}, {0, 5}},  {11, Binding::left, 0, {6, 5}, {0, 6}},
        {11, Binding::right, 2, {3, 8}, {0, 7}},  {11, Binding::left, 2, {4, 7}, {0, 8}},
        {10, Binding::left, 5, {0, 10}, {0, 10}}, {11, Binding::right, 5, {0, 11}, {0, 10}},
        {2, Binding::right, 0, {1, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.binding == Binding::right ? " right" : " left") +
                     ", overlap " + std::to_string(c.overlap));
        const ColumnSpan right = HalfColumns(c.width, PagePart::rightHalf, c.overlap, c.binding);
        const ColumnSpan left = HalfColumns(c.width, PagePart::leftHalf, c.overlap, c.binding);
        EXPECT_EQ(right.first, c.right.first);
        EXPECT_EQ(right.count, c.right.count);
        EXPECT_EQ(left.first, c.left.first);
        EXPECT_EQ(left.count, c.left.count);
    }
    // An overlap larger than the narrower half throws even when the asked half would fit. For 11
    // with right binding, the left half's 5 + 6 = 11 columns fit the page, yet the call throws. A
    // negative overlap and a one-column spread throw too.
    EXPECT_THROW(HalfColumns(11, PagePart::leftHalf, 6, Binding::right), EngineError);
    EXPECT_THROW(HalfColumns(10, PagePart::rightHalf, 6, Binding::left), EngineError);
    EXPECT_THROW(HalfColumns(10, PagePart::rightHalf, -1, Binding::left), EngineError);
    EXPECT_THROW(HalfColumns(1, PagePart::rightHalf, 0, Binding::right), EngineError);
}

// Width 37 is odd, so at low depths a kept span can begin mid-byte. The cut page must have the
// span's width and the stride RowStride gives for that width. Its buffer must be exactly three
// strides, with depth, palette and traits unchanged and the span's pixels in place.
TEST(KeepHalf, KeepsTheHalfsColumnsInEveryPixelFormat) {
    std::mt19937 random(21);
    for (const int bitsPerPixel : {1, 4, 8, 16, 24, 32}) {
        for (const PagePart half : {PagePart::rightHalf, PagePart::leftHalf}) {
            for (const Binding binding : {Binding::right, Binding::left}) {
                for (const std::int32_t overlap : {0, 3}) {
                    SCOPED_TRACE(std::to_string(bitsPerPixel) + " bits, " +
                                 (half == PagePart::rightHalf ? "right" : "left") + " half, " +
                                 (binding == Binding::right ? "right" : "left") + " binding, overlap " +
                                 std::to_string(overlap));
                    Raster original;
                    original.Reset(37, 3, bitsPerPixel);
                    std::generate(original.pixels.begin(), original.pixels.end(),
                                  [&] { return static_cast<std::uint8_t>(random()); });
                    original.colorTable = {{1, 2, 3, 0}, {4, 5, 6, 0}};
                    original.traits.transparentColor = Rgb{9, 8, 7};
                    Raster page = original;
                    KeepHalf(page, half, overlap, binding);
                    const ColumnSpan span = HalfColumns(37, half, overlap, binding);
                    ASSERT_EQ(page.width, span.count);
                    EXPECT_EQ(page.height, 3);
                    EXPECT_EQ(page.bitsPerPixel, bitsPerPixel);
                    EXPECT_EQ(page.colorTable, original.colorTable);
                    EXPECT_EQ(page.traits, original.traits);
                    ASSERT_EQ(page.stride, RowStride(page.width, bitsPerPixel));
                    ASSERT_EQ(page.pixels.size(), page.stride * 3);
                    for (int y = 0; y < page.height; ++y) {
                        for (int x = 0; x < page.width; ++x) {
                            ASSERT_EQ(PixelBits(page, x, y),
                                      PixelBits(original, static_cast<int>(span.first) + x, y))
                                << "pixel " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
    Raster whole;
    whole.Reset(5, 2, 24);
    // PagePart::whole leaves the width as it was.
    KeepHalf(whole, PagePart::whole, 0, Binding::right);
    EXPECT_EQ(whole.width, 5);
}

} // namespace
} // namespace vornalis
