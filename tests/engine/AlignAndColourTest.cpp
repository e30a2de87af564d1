#include "compose/SpreadCompose.h"
#include "compose/TrueColour.h"
#include "raster/RgbRows.h"

#include "fixtures/BookletFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {
namespace {

constexpr Rgb kWhite{255, 255, 255};

using fixtures::Colours;

// A page whose pixel (x, y) has red x * 20, green y * 20 and blue `blue`,
// so that every pixel says where it came from.
Raster Page(int width, int height, std::uint8_t blue) {
    Raster page;
    page.Reset(width, height, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = page.Row(y) + 3 * x;
            p[0] = blue;
            p[1] = static_cast<std::uint8_t>(y * 20);
            p[2] = static_cast<std::uint8_t>(x * 20);
        }
    }
    return page;
}

Rgb PagePixel(int x, int y, std::uint8_t blue) {
    return Rgb{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 20), blue};
}

// The shorter page stands at the top, centred (the odd row below) or at the
// bottom, the fill around it; the creep moves it in its own rows only.
TEST(ComposeSpread, ShorterPageStandsWhereAlignSays) {
    struct Case {
        std::string name;
        PageAlign align;
        int leftHeight, rightHeight;
        std::int32_t creep;
        int leftTop, rightTop;
    };
    const Case cases[] = {
        {"top, left shorter", PageAlign::Top, 3, 6, 0, 0, 0},
        {"centre, left shorter", PageAlign::Centre, 3, 6, 0, 1, 0},
        {"bottom, left shorter", PageAlign::Bottom, 3, 6, 0, 3, 0},
        {"centre, right shorter", PageAlign::Centre, 7, 2, 0, 0, 2},
        {"bottom, right shorter", PageAlign::Bottom, 7, 2, 0, 0, 5},
        {"centre with creep", PageAlign::Centre, 2, 5, 1, 1, 0},
        {"same heights", PageAlign::Bottom, 4, 4, 0, 0, 0},
    };
    constexpr int L = 4, R = 5, Nodo = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster spread = Page(L, c.leftHeight, 10);
        const Raster right = Page(R, c.rightHeight, 90);
        ComposeSpread(spread, right, Nodo, c.creep, c.align);
        const int H = std::max(c.leftHeight, c.rightHeight);
        ASSERT_EQ(spread.width, L + Nodo + R);
        ASSERT_EQ(spread.height, H);
        const std::vector<Rgb> colours = Colours(spread);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < spread.width; ++x) {
                Rgb expected = kWhite;
                const int leftRow = y - c.leftTop;
                const int rightRow = y - c.rightTop;
                if (x >= c.creep && x < L && leftRow >= 0 && leftRow < c.leftHeight) {
                    expected = PagePixel(x - c.creep, leftRow, 10);
                } else if (x >= L + Nodo && x < spread.width - c.creep && rightRow >= 0 &&
                           rightRow < c.rightHeight) {
                    expected = PagePixel(x - L - Nodo + c.creep, rightRow, 90);
                }
                EXPECT_EQ(colours[static_cast<std::size_t>(y * spread.width + x)], expected)
                    << x << ", " << y;
            }
        }
    }
}

// A page of any format becomes 24-bit RGB of the same colours, without the
// colour table, masks or screen format that went with its old format; a page
// composited over black stays marked so, for its black fill.
TEST(MakeTrueColour, KeepsEveryColourIn24Bits) {
    for (const int bitsPerPixel : {1, 4, 8, 16, 32}) {
        SCOPED_TRACE(bitsPerPixel);
        Raster page;
        page.Reset(7, 3, bitsPerPixel);
        for (std::size_t k = 0; k < page.pixels.size(); ++k) {
            page.pixels[k] = static_cast<std::uint8_t>(k * 37 + 11);
        }
        if (bitsPerPixel <= 8) {
            for (int k = 0; k < (1 << bitsPerPixel); ++k) {
                page.colorTable.push_back(ColorEntry{static_cast<std::uint8_t>(k),
                                                     static_cast<std::uint8_t>(255 - k),
                                                     static_cast<std::uint8_t>(k * 3), 0});
            }
        } else if (bitsPerPixel == 16) {
            page.redMask = 0x7C00;
            page.greenMask = 0x03E0;
            page.blueMask = 0x001F;
            page.traits.masksFromFile = true;
        } else {
            page.traits.alphaComposited = true;
            page.traits.screenFormat = true;
        }
        const std::vector<Rgb> before = Colours(page);
        MakeTrueColour(page);
        EXPECT_EQ(page.bitsPerPixel, 24);
        EXPECT_EQ(page.stride, RowStride(7, 24));
        EXPECT_TRUE(page.colorTable.empty());
        EXPECT_EQ(page.redMask, 0u);
        EXPECT_FALSE(page.traits.masksFromFile);
        EXPECT_FALSE(page.traits.screenFormat);
        EXPECT_EQ(page.traits.alphaComposited, bitsPerPixel == 32);
        EXPECT_EQ(Colours(page), before);
    }
}

// A colour right page beside a grey palette page keeps its colours once the
// left page is made true colour; without it, it turns grey.
TEST(MakeTrueColour, KeepsTheRightPagesColoursBesideAGreyPage) {
    Raster grey;
    grey.Reset(3, 2, 8);
    for (int k = 0; k < 256; ++k) {
        const auto level = static_cast<std::uint8_t>(k);
        grey.colorTable.push_back(ColorEntry{level, level, level, 0});
    }
    std::fill(grey.pixels.begin(), grey.pixels.end(), std::uint8_t{128});
    const Raster right = Page(4, 2, 200);

    Raster kept = grey;
    MakeTrueColour(kept);
    ComposeSpread(kept, right, 0);
    Raster reduced = grey;
    ComposeSpread(reduced, right, 0);
    const std::vector<Rgb> keptColours = Colours(kept);
    const std::vector<Rgb> reducedColours = Colours(reduced);
    for (int x = 0; x < 4; ++x) {
        const Rgb colour = PagePixel(x, 1, 200);
        EXPECT_EQ(keptColours[static_cast<std::size_t>(7 + 3 + x)], colour);
        const Rgb greyed = reducedColours[static_cast<std::size_t>(7 + 3 + x)];
        EXPECT_TRUE(greyed.red == greyed.green && greyed.green == greyed.blue);
    }
    EXPECT_EQ(keptColours[0], (Rgb{128, 128, 128}));
}

} // namespace
} // namespace vornalis
