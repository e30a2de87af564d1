#include "compose/PageNumbers.h"

#include "codecs/ByteSink.h"
#include "codecs/bmp/BmpWrite.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "raster/Raster.h"
#include "run/SpreadMake.h"
#include "text/TextDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using fixtures::RasterPixel;
using fixtures::Rgba;

constexpr int kPageWidth = 120;
constexpr int kPageHeight = 160;
constexpr int kGutter = 10;
constexpr int kNumberPixels = 16;

// A white page file: 24-bit, or 8-bit with a one-entry white palette.
void WriteWhitePage(const std::filesystem::path& file, int bitsPerPixel) {
    Raster page;
    page.Reset(kPageWidth, kPageHeight, bitsPerPixel);
    if (bitsPerPixel == 8) {
        page.colorTable = {ColorEntry{255, 255, 255, 0}};
        std::fill(page.pixels.begin(), page.pixels.end(), std::uint8_t{0});
    } else {
        std::fill(page.pixels.begin(), page.pixels.end(), std::uint8_t{255});
    }
    VectorSink sink;
    EncodeBmp(page, sink);
    fixtures::WriteBytes(file, std::string(sink.bytes.begin(), sink.bytes.end()));
}

struct Box {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
};

// The pixels that are not white in columns [from, to), and their box.
Box InkBetween(const Raster& spread, int from, int to) {
    Box box;
    for (int y = 0; y < spread.height; ++y) {
        for (int x = from; x < to; ++x) {
            if (RasterPixel(spread, x, y) != Rgba{255, 255, 255}) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

std::vector<Rgba> Crop(const Raster& raster, const Box& box) {
    std::vector<Rgba> pixels;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            pixels.push_back(RasterPixel(raster, x, y));
        }
    }
    return pixels;
}

// The number drawn alone on white, cut to its ink.
std::vector<Rgba> NumberAlone(std::size_t number) {
    Raster alone;
    alone.Reset(80, 40, 24);
    std::fill(alone.pixels.begin(), alone.pixels.end(), std::uint8_t{255});
    DrawText(alone, 10, 30, std::to_string(number), kNumberPixels, kPageNumberColour);
    return Crop(alone, InkBetween(alone, 0, alone.width));
}

// Each page's number, and only it, at the bottom corner asked for: on the
// fold's side or the outer one, turned with a turned back, on blank pages too.
TEST(MakeSpread, PutsEachPagesNumberAtTheCornerAsked) {
    struct Case {
        std::string name;
        std::size_t spread;
        Binding binding;
        PageNumbers where;
        bool rotateBacks;
        std::size_t leftNumber; // as the spread shows them, left to right
        std::size_t rightNumber;
        bool leftAtRight; // the left page's number at its area's right end (the fold)
        int bitsPerPixel;
    };
    const Case cases[] = {
        {"1a right binding, fold", 0, Binding::right, PageNumbers::fold, false, 1, 8, true, 24},
        {"1a left binding, fold", 0, Binding::left, PageNumbers::fold, false, 8, 1, true, 24},
        {"1b right binding, fold", 1, Binding::right, PageNumbers::fold, false, 7, 2, true, 24},
        {"1a right binding, outside", 0, Binding::right, PageNumbers::outside, false, 1, 8, false, 24},
        {"2b left binding, outside", 3, Binding::left, PageNumbers::outside, false, 4, 5, false, 24},
        {"1b turned, fold", 1, Binding::right, PageNumbers::fold, true, 2, 7, true, 24},
        {"1b turned, outside", 1, Binding::right, PageNumbers::outside, true, 2, 7, false, 24},
        {"8-bit pages", 0, Binding::right, PageNumbers::fold, false, 1, 8, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::ScratchFolder source;
        // Six pages padded to eight: pages 7 and 8 are blank.
        std::vector<std::string> pageList;
        for (int k = 0; k < 6; ++k) {
            pageList.push_back("p0" + std::to_string(k) + ".bmp");
            WriteWhitePage(source.path() / pageList.back(), c.bitsPerPixel);
        }
        SpreadRecipe recipe{pageList,      source.text(), PadPages(6, PagePadding::End),
                            c.binding,     kGutter,       0,
                            c.rotateBacks, c.where,       kNumberPixels};
        Raster spread, right;
        const SpreadAreas areas = MakeSpread(spread, right, recipe, c.spread);
        EXPECT_EQ(areas.leftWidth, kPageWidth);
        EXPECT_EQ(areas.rightStart, kPageWidth + kGutter);
        ASSERT_EQ(spread.bitsPerPixel, 24);
        ASSERT_EQ(spread.width, 2 * kPageWidth + kGutter);

        const Box left = InkBetween(spread, 0, kPageWidth);
        const Box rightBox = InkBetween(spread, kPageWidth, spread.width);
        const bool turned = c.rotateBacks && c.spread % 2 == 1;
        for (const Box& box : {left, rightBox}) {
            ASSERT_GE(box.right, box.left);
            // Within one em and a glyph's height of the bottom, or of the top when turned.
            if (turned) {
                EXPECT_GE(box.top, kNumberPixels - kNumberPixels / 2);
                EXPECT_LE(box.bottom, 2 * kNumberPixels);
            } else {
                EXPECT_LE(box.bottom, kPageHeight - kNumberPixels + 1);
                EXPECT_GE(box.top, kPageHeight - 2 * kNumberPixels);
            }
        }
        const int foldSide = kPageWidth - kNumberPixels; // where the left number ends at the fold
        if (c.leftAtRight) {
            EXPECT_GT(left.left, kPageWidth / 2);
            EXPECT_LE(left.right, foldSide + 1);
            EXPECT_LT(rightBox.left, kPageWidth + kGutter + kPageWidth / 2);
        } else {
            EXPECT_LT(left.left, kPageWidth / 2);
            EXPECT_GT(rightBox.left, kPageWidth + kGutter + kPageWidth / 2);
        }
        std::vector<Rgba> leftInk = Crop(spread, left);
        std::vector<Rgba> rightInk = Crop(spread, rightBox);
        if (turned) {
            std::reverse(leftInk.begin(), leftInk.end());
            std::reverse(rightInk.begin(), rightInk.end());
        }
        EXPECT_EQ(leftInk, NumberAlone(c.leftNumber));
        EXPECT_EQ(rightInk, NumberAlone(c.rightNumber));
    }
}

TEST(PointsToPixels, IsThePointSizeAtTheResolutionRoundedAndAtLeastOne) {
    EXPECT_EQ(PointsToPixels(8, 300), 33);
    EXPECT_EQ(PointsToPixels(8, 72), 8);
    EXPECT_EQ(PointsToPixels(8, 150), 17);
    EXPECT_EQ(PointsToPixels(8, 1), 1);
}

} // namespace
} // namespace vornalis
