#include "compose/SheetCompose.h"
#include "Error.h"
#include "raster/RgbRows.h"

#include "fixtures/BookletFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vornalis {
namespace {

constexpr Rgb kWhite{255, 255, 255};

using fixtures::Colours;

Rgb At(const Raster& raster, const std::vector<Rgb>& colours, int x, int y) {
    return colours.at(static_cast<std::size_t>(y * raster.width + x));
}

// A spread whose pixel (x, y) is colour (x + y) % 2 of a two-entry palette of
// red and green (white is not among them), or those colours at 16, 24 and 32
// bits; a 32-bit spread composited from an alpha page keeps its mark.
Raster Checkerboard(int width, int height, int bitsPerPixel) {
    Raster spread;
    spread.Reset(width, height, bitsPerPixel);
    const Rgb colours[2] = {{200, 0, 0}, {0, 160, 0}};
    if (bitsPerPixel <= 8) {
        spread.colorTable = {ColorEntry{0, 0, 200, 0}, ColorEntry{0, 160, 0, 0}};
    } else if (bitsPerPixel == 16) {
        spread.redMask = 0xF800;
        spread.greenMask = 0x07E0;
        spread.blueMask = 0x001F;
    } else if (bitsPerPixel == 32) {
        spread.traits.alphaComposited = true;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = spread.Row(y);
        for (int x = 0; x < width; ++x) {
            const int k = (x + y) % 2;
            const Rgb& c = colours[k];
            switch (bitsPerPixel) {
            case 1:
                row[x / 8] =
                    static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | (k << (7 - x % 8)));
                break;
            case 4:
                row[x / 2] = static_cast<std::uint8_t>(x % 2 == 0 ? (row[x / 2] & 0x0F) | (k << 4)
                                                                  : (row[x / 2] & 0xF0) | k);
                break;
            case 8:
                row[x] = static_cast<std::uint8_t>(k);
                break;
            case 16: {
                const auto word = static_cast<std::uint16_t>(((c.red >> 3) << 11) | ((c.green >> 2) << 5));
                row[2 * x] = static_cast<std::uint8_t>(word & 0xFF);
                row[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
                break;
            }
            default: {
                std::uint8_t* p = row + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
                p[0] = c.blue;
                p[1] = c.green;
                p[2] = c.red;
                if (bitsPerPixel == 32) {
                    p[3] = 255;
                }
            }
            }
        }
    }
    return spread;
}

Raster Solid(int width, int height, Rgb colour) {
    Raster spread;
    spread.Reset(width, height, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = spread.Row(y) + 3 * x;
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
        }
    }
    return spread;
}

// At 100 % every pixel of the spread lands on the sheet as it was, in the
// spread's own format with its colour table and marks; the rest is white
// (the nearest entry to white in a palette without it).
TEST(ComposeSheet, AtFullSizeCopiesEveryPixelInTheSpreadsOwnFormat) {
    for (const int bitsPerPixel : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitsPerPixel);
        const Raster spread = Checkerboard(9, 4, bitsPerPixel);
        Raster sheet;
        PixelBytes rgb;
        ComposeSheet(sheet, spread, SheetFit{SheetPixels{8, 20}, 1}, rgb);
        // Landscape like the spread: 20 x 8, the spread at (5, 2).
        ASSERT_EQ(sheet.width, 20);
        ASSERT_EQ(sheet.height, 8);
        EXPECT_EQ(sheet.bitsPerPixel, bitsPerPixel);
        EXPECT_EQ(sheet.colorTable, spread.colorTable);
        EXPECT_EQ(sheet.traits, spread.traits);
        EXPECT_EQ(sheet.redMask, spread.redMask);
        EXPECT_TRUE(rgb.empty());
        const std::vector<Rgb> spreadColours = Colours(spread);
        const std::vector<Rgb> sheetColours = Colours(sheet);
        const Rgb background = bitsPerPixel <= 8 ? Rgb{200, 0, 0} : kWhite;
        for (int y = 0; y < sheet.height; ++y) {
            for (int x = 0; x < sheet.width; ++x) {
                const bool onSpread = x >= 5 && x < 14 && y >= 2 && y < 6;
                EXPECT_EQ(At(sheet, sheetColours, x, y),
                          onSpread ? At(spread, spreadColours, x - 5, y - 2) : background)
                    << x << ", " << y;
            }
        }
    }
}

// A spread larger than its sheet at 100 % is centred and cut at the sheet's
// edges, the odd pixel cut before; a scale that leaves the size as it is
// resamples nothing either.
TEST(ComposeSheet, AtFullSizeALargerSpreadIsCentredAndCut) {
    const Raster spread = Checkerboard(11, 6, 4);
    const std::vector<Rgb> spreadColours = Colours(spread);
    for (const double scale : {1.0, 1.01}) {
        SCOPED_TRACE(scale);
        Raster sheet;
        PixelBytes rgb;
        ComposeSheet(sheet, spread, SheetFit{SheetPixels{8, 4}, scale}, rgb);
        ASSERT_EQ(sheet.width, 8);
        ASSERT_EQ(sheet.height, 4);
        EXPECT_EQ(sheet.bitsPerPixel, 4);
        const std::vector<Rgb> sheetColours = Colours(sheet);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(At(sheet, sheetColours, x, y), At(spread, spreadColours, x + 2, y + 1))
                    << x << ", " << y;
            }
        }
    }
}

// Below 100 % the spread is resampled into a 24-bit sheet at the scale's
// rounded size, centred: a solid colour stays that colour, within a level of
// rounding, and what lies around it is white.
TEST(ComposeSheet, ScaledSpreadIsResampledInto24BitsAndCentred) {
    struct Case {
        const char* name;
        Raster spread;
        double scale;
        int left, top, width, height; // where the spread lands on the 40 x 30 sheet
    };
    const Rgb blue{20, 40, 220};
    Raster palette = Checkerboard(30, 20, 8);
    palette.colorTable = {ColorEntry{220, 40, 20, 0}, ColorEntry{220, 40, 20, 0}};
    const Case cases[] = {
        {"24-bit halved", Solid(60, 40, blue), 0.5, 5, 5, 30, 20},
        {"palette shrunk", palette, 0.7, 9, 8, 21, 14},
        {"enlarged", Solid(10, 7, blue), 3.5, 2, 2, 35, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster sheet;
        PixelBytes rgb;
        ComposeSheet(sheet, c.spread, SheetFit{SheetPixels{30, 40}, c.scale}, rgb);
        ASSERT_EQ(sheet.width, 40);
        ASSERT_EQ(sheet.height, 30);
        EXPECT_EQ(sheet.bitsPerPixel, 24);
        EXPECT_TRUE(sheet.colorTable.empty());
        const std::vector<Rgb> colours = Colours(sheet);
        for (int y = 0; y < sheet.height; ++y) {
            for (int x = 0; x < sheet.width; ++x) {
                const Rgb pixel = At(sheet, colours, x, y);
                const bool onSpread =
                    x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                if (onSpread) {
                    EXPECT_LE(std::abs(pixel.red - blue.red) + std::abs(pixel.green - blue.green) +
                                  std::abs(pixel.blue - blue.blue),
                              3)
                        << x << ", " << y;
                } else {
                    EXPECT_EQ(pixel, kWhite) << x << ", " << y;
                }
            }
        }
    }
}

// A Mitchell filter averages fine detail: a one-pixel checkerboard of black
// and white halved becomes an even mid grey, with no pixel near black or white.
TEST(ComposeSheet, ShrunkFineDetailAveragesToItsMeanTone) {
    Raster spread = Checkerboard(40, 20, 1);
    spread.colorTable = {ColorEntry{0, 0, 0, 0}, ColorEntry{255, 255, 255, 0}};
    Raster sheet;
    PixelBytes rgb;
    ComposeSheet(sheet, spread, SheetFit{SheetPixels{20, 10}, 0.5}, rgb);
    ASSERT_EQ(sheet.width, 20);
    const std::vector<Rgb> colours = Colours(sheet);
    for (const Rgb& pixel : colours) {
        EXPECT_NEAR(pixel.red, 128, 12);
        EXPECT_EQ(pixel.red, pixel.green);
    }
}

// A portrait spread takes the sheet upright, however the sheet was named.
TEST(ComposeSheet, SheetIsTurnedToLieAsTheSpreadDoes) {
    const Raster spread = Solid(4, 9, Rgb{1, 2, 3});
    Raster sheet;
    PixelBytes rgb;
    ComposeSheet(sheet, spread, SheetFit{SheetPixels{30, 20}, 1}, rgb);
    EXPECT_EQ(sheet.width, 20);
    EXPECT_EQ(sheet.height, 30);
}

TEST(ComposeSheet, RefusesBeforeTakingMemory) {
    struct Case {
        const char* name;
        SheetFit fit;
        std::string message;
    };
    const Case cases[] = {
        {"sheet beyond the raster bound", SheetFit{SheetPixels{100000, 100000}, 1}, "too large"},
        {"spread smaller than a pixel", SheetFit{SheetPixels{20, 20}, 0.01}, "smaller than a pixel"},
    };
    const Raster spread = Solid(60, 40, kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster sheet;
        PixelBytes rgb;
        try {
            ComposeSheet(sheet, spread, c.fit, rgb);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(sheet.pixels.capacity(), 0u);
        EXPECT_EQ(rgb.capacity(), 0u);
    }
}

} // namespace
} // namespace vornalis
