#include "Error.h"
#include "compose/BlankPage.h"
#include "compose/Creep.h"
#include "compose/HalfTurn.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vornalis {
namespace {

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

TEST(CreepShift, RefusesANegativeCreep) {
    EXPECT_THROW(CreepShift(-1, 0, 3), EngineError);
    EXPECT_THROW(CreepShift(-1, 0, 1), EngineError);
}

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
    if (bits < 8) {
        const int bit = x * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    std::uint32_t value = 0;
    for (int k = 0; k < bits / 8; ++k) {
        value = value << 8 | row[x * bits / 8 + k];
    }
    return value;
}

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

} // namespace
} // namespace vornalis
