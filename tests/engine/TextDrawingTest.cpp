#include "text/TextDrawing.h"

#include "Error.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vornalis {
namespace {

constexpr Rgb kBlack{0, 0, 0};

Raster WhiteRaster(int width, int height) {
    Raster raster;
    raster.Reset(width, height, 24);
    std::fill(raster.pixels.begin(), raster.pixels.end(), std::uint8_t{255});
    return raster;
}

// The box around every pixel that is not white; empty (right < left) when there is none.
struct InkBox {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right < left; }
};

InkBox InkOf(const Raster& raster) {
    InkBox box;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* p = raster.Row(y) + 3 * x;
            if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

Raster Drawn(const std::string& text, int pixelSize = 40) {
    Raster raster = WhiteRaster(200, 80);
    DrawText(raster, 10, 60, text, pixelSize, kBlack);
    return raster;
}

TEST(DrawText, PutsTheGlyphsOnTheBaselineWithinTheMeasuredExtent) {
    const TextExtent extent = MeasureText("128", 40);
    const InkBox ink = InkOf(Drawn("128"));
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + extent.width);
    // The glyphs' bitmaps may hold a row of no coverage at an edge.
    EXPECT_NEAR(ink.top, 60 - extent.ascent, 1);
    EXPECT_NEAR(ink.bottom, 60 + extent.descent - 1, 1);
    // Digits stand on the baseline and are most of the em high.
    EXPECT_LE(extent.descent, 1);
    EXPECT_GT(extent.ascent, 40 / 2);
    EXPECT_GT(extent.width, 3 * 40 / 3);
}

TEST(DrawText, DrawsJapaneseAndTheMissingGlyphBoxForWhatTheFontLacks) {
    const Raster missingBox = Drawn("\xFF"); // not UTF-8
    ASSERT_FALSE(InkOf(missingBox).Empty());
    // An emoji is beyond the font.
    EXPECT_EQ(Drawn("\xF0\x9F\x98\x80").pixels, missingBox.pixels);
    // An unpaired surrogate's encoding is no character: a box for each of its three bytes.
    EXPECT_EQ(Drawn("\xED\xA0\x80").pixels, Drawn("\xFF\xFF\xFF").pixels);
    const Raster kana = Drawn("あ");
    EXPECT_FALSE(InkOf(kana).Empty());
    EXPECT_NE(kana.pixels, missingBox.pixels);
    // A truncated character ends the line with one box, not a crash.
    EXPECT_EQ(Drawn("\xE3\x81").pixels.size(), missingBox.pixels.size());
}

TEST(DrawText, BlendsTheColourByCoverageAndLeavesOutWhatFallsOutside) {
    Raster raster = WhiteRaster(30, 30);
    const Rgb grey{128, 128, 128};
    DrawText(raster, -15, 40, "88", 40, grey); // past the left and the bottom edge
    const InkBox ink = InkOf(raster);
    ASSERT_FALSE(ink.Empty());
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* p = raster.Row(y) + 3 * x;
            EXPECT_GE(p[0], 128); // never darker than the colour
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
        }
    }
}

TEST(DrawTextCentred, CentresTheLineOnThePoint) {
    Raster raster = WhiteRaster(201, 101);
    DrawTextCentred(raster, 100, 50, "00", 60, kBlack);
    const InkBox ink = InkOf(raster);
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 2);
}

TEST(DrawText, RefusesOtherPixelFormatsAndSizes) {
    Raster indexed;
    indexed.Reset(10, 10, 8);
    EXPECT_THROW(DrawText(indexed, 0, 5, "1", 8, kBlack), EngineError);
    Raster raster = WhiteRaster(10, 10);
    EXPECT_THROW(DrawText(raster, 0, 5, "1", 0, kBlack), EngineError);
}

} // namespace
} // namespace vornalis
