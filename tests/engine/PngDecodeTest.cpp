/*
 * Checks the PNG decoder against files built in the test and against the public PngSuite corpus.
 * EncodePng builds a file from a PngRecipe, while PngFromChunks and the chunk helpers assemble or
 * damage files by hand, and Decode runs DecodePng into a fresh Raster. The tests pin the raster
 * format each colour type and depth lands in, and how gamma, transparency and compositing over
 * black are applied. They also require malformed, damaged or oversized files to throw EngineError,
 * and the huge ones to do so before any pixel memory is reserved.
 */
#include "codecs/png/PngDecode.h"
#include "Error.h"
#include "fixtures/Corpus.h"
#include "fixtures/Files.h"
#include "fixtures/LimitedDecode.h"
#include "fixtures/PngFixtures.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace vornalis {
namespace {

using fixtures::DamageChunk;
using fixtures::EncodePng;
using fixtures::FileBytes;
using fixtures::FindChunk;
using fixtures::IdatChunk;
using fixtures::InsertChunkBefore;
using fixtures::PngChunk;
using fixtures::PngFromChunks;
using fixtures::PngRecipe;
using fixtures::RasterPixel;
using fixtures::Rgba;

Raster Decode(const std::vector<std::uint8_t>& file) {
    Raster page;
    DecodePng(file, page);
    return page;
}

// Flattens a page into row-major RGBA through RasterPixel, so that pages stored in different
// raster formats can be compared pixel by pixel.
std::vector<Rgba> PixelsOf(const Raster& page) {
    std::vector<Rgba> pixels;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            pixels.push_back(RasterPixel(page, x, y));
        }
    }
    return pixels;
}

// ColorEntry is ordered blue, green, red, then a fourth byte left at zero, so each grey level
// fills the first three.
std::vector<ColorEntry> GreyTable(std::initializer_list<int> levels) {
    std::vector<ColorEntry> table;
    for (int level : levels) {
        const auto v = static_cast<std::uint8_t>(level);
        table.push_back(ColorEntry{v, v, v, 0});
    }
    return table;
}

// Reorders each palette colour into the table's blue-first order.
std::vector<ColorEntry> TableOf(const std::vector<png_color>& palette) {
    std::vector<ColorEntry> table;
    for (const auto& c : palette) {
        table.push_back(ColorEntry{c.blue, c.green, c.red, 0});
    }
    return table;
}

// Four entries make indices 0 to 3 valid at every depth; cases that need fewer entries shrink the
// recipe's palette.
const std::vector<png_color> kPalette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}, {90, 90, 91}};

png_color_16 TransparentGrey(png_uint_16 grey) {
    png_color_16 colour{};
    colour.gray = grey;
    return colour;
}

png_color_16 TransparentRgb(png_uint_16 red, png_uint_16 green, png_uint_16 blue) {
    png_color_16 colour{};
    colour.red = red;
    colour.green = green;
    colour.blue = blue;
    return colour;
}

// Expected result of decoding one recipe. transparentColor is the single colour named transparent,
// and alphaComposited marks pages whose translucent pixels were composited over black.
struct FormatCase {
    const char* name;
    PngRecipe recipe;
    int bitsPerPixel;
    std::vector<ColorEntry> colorTable;
    // The raster's row bytes (padding left out).
    std::vector<std::vector<std::uint8_t>> rows;
    std::optional<Rgb> transparentColor;
    bool alphaComposited = false;
};

// The height comes from the number of rows, which hold the file's packed sample bytes. Palette
// recipes get kPalette.
PngRecipe Recipe(int width, int bitDepth, int colorType, std::vector<std::vector<std::uint8_t>> rows) {
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = static_cast<int>(rows.size());
    recipe.bitDepth = bitDepth;
    recipe.colorType = colorType;
    recipe.rows = std::move(rows);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        recipe.palette = kPalette;
    }
    return recipe;
}

PngRecipe WithPaletteAlpha(PngRecipe recipe, std::vector<std::uint8_t> alpha) {
    recipe.paletteAlpha = std::move(alpha);
    return recipe;
}

PngRecipe WithTransparent(PngRecipe recipe, png_color_16 colour) {
    recipe.transparent = colour;
    return recipe;
}

std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases;
    // Ten 1-bit pixels take two bytes a row, and the bits stay packed just as the file holds them.
    cases.push_back({"grey 1 bit keeps its packed bits beside a black and white table",
                     Recipe(10, 1, PNG_COLOR_TYPE_GRAY, {{0b10110010, 0b11000000}, {0b01001101, 0b00000000}}),
                     1,
                     GreyTable({0, 255}),
                     {{0b10110010, 0b11000000}, {0b01001101, 0b00000000}},
                     {}});
    cases.push_back({"palette 1 bit keeps its indices and the file's two colours",
                     [] {
                         auto recipe = Recipe(3, 1, PNG_COLOR_TYPE_PALETTE, {{0b10100000}});
                         // With only two entries, the table holds just the file's two colours.
                         recipe.palette.resize(2);
                         return recipe;
                     }(),
                     1,
                     TableOf({kPalette[0], kPalette[1]}),
                     {{0b10100000}},
                     {}});
    // The 2-bit samples 0b00011011 and 0b10 read as pixels 0, 1, 2, 3, 2, which pack into nibbles
    // as 0x01, 0x23, 0x20.
    cases.push_back({"grey 2 bit widens to 4-bit indices of a four-level ramp",
                     Recipe(5, 2, PNG_COLOR_TYPE_GRAY, {{0b00011011, 0b10000000}}),
                     4,
                     GreyTable({0, 85, 170, 255}),
                     {{0x01, 0x23, 0x20}},
                     {}});
    cases.push_back({"palette 2 bit widens to 4-bit indices of the file's palette",
                     Recipe(4, 2, PNG_COLOR_TYPE_PALETTE, {{0b11100100}, {0b00000011}}),
                     4,
                     TableOf(kPalette),
                     {{0x32, 0x10}, {0x00, 0x03}},
                     {}});
    cases.push_back({"grey 4 bit keeps its indices beside a sixteen-level ramp",
                     Recipe(3, 4, PNG_COLOR_TYPE_GRAY, {{0x0F, 0x70}}),
                     4,
                     GreyTable({0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}),
                     {{0x0F, 0x70}},
                     {}});
    cases.push_back({"palette 4 bit keeps its indices",
                     Recipe(3, 4, PNG_COLOR_TYPE_PALETTE, {{0x31, 0x20}}),
                     4,
                     TableOf(kPalette),
                     {{0x31, 0x20}},
                     {}});
    cases.push_back({"palette 8 bit keeps its indices and a table of the palette's own size",
                     Recipe(3, 8, PNG_COLOR_TYPE_PALETTE, {{3, 0, 2}}),
                     8,
                     TableOf(kPalette),
                     {{3, 0, 2}},
                     {}});
    // Expected rows are blue, green, red. The 256-level grey table of these pages is checked apart
    // in the loop below.
    cases.push_back({"grey 8 bit becomes 24-bit colour with a 256-level grey table",
                     Recipe(2, 8, PNG_COLOR_TYPE_GRAY, {{7, 250}}),
                     24,
                     {},
                     {{7, 7, 7, 250, 250, 250}},
                     {}});
    // Only the high byte of each 16-bit sample is kept: 0x12FF gives 0x12, and 0xAB01 gives 0xAB.
    cases.push_back({"grey 16 bit becomes 24-bit colour from the high bytes",
                     Recipe(2, 16, PNG_COLOR_TYPE_GRAY, {{0x12, 0xFF, 0xAB, 0x01}}),
                     24,
                     {},
                     {{0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}},
                     {}});
    cases.push_back({"RGB 8 bit is stored blue first",
                     Recipe(2, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}),
                     24,
                     {},
                     {{3, 2, 1, 6, 5, 4}},
                     {}});
    cases.push_back({"RGB 16 bit takes the high byte of each sample",
                     Recipe(1, 16, PNG_COLOR_TYPE_RGB, {{0x10, 0xFF, 0x20, 0x80, 0x30, 0x00}}),
                     24,
                     {},
                     {{0x30, 0x20, 0x10}},
                     {}});
    // Compositing rounds c * a / 255: grey 200 at alpha 100 is (20000 + 127) / 255 = 78.9, stored
    // as 78. Grey 255 at alpha 128 gives 128, and the alpha byte follows the three colour bytes.
    cases.push_back({"grey and alpha is composited over black and keeps its alpha",
                     Recipe(3, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{200, 100, 255, 0, 255, 128}}),
                     32,
                     {},
                     {{78, 78, 78, 100, 0, 0, 0, 0, 128, 128, 128, 128}},
                     {},
                     true});
    // Red 255 at alpha 128 is (32640 + 127) / 255 = 128, and 1 at 128 is (128 + 127) / 255 = 1.
    // Bytes come out blue first.
    cases.push_back({"RGBA 8 bit is composited over black with rounding",
                     Recipe(2, 8, PNG_COLOR_TYPE_RGBA, {{255, 1, 1, 128, 10, 20, 30, 255}}),
                     32,
                     {},
                     {{1, 1, 128, 128, 30, 20, 10, 255}},
                     {},
                     true});
    cases.push_back({"RGBA 16 bit is composited from the high bytes",
                     Recipe(1, 16, PNG_COLOR_TYPE_RGBA, {{200, 0xFF, 0, 0, 0, 0, 100, 0x01}}),
                     32,
                     {},
                     {{0, 0, 78, 100}},
                     {},
                     true});
    // The palette rule rounds differently from the / 255 rule of the types that carry an alpha
    // channel. Entry 3 lies past the two alpha values and stays opaque.
    cases.push_back(
        {"palette with two translucent entries is composited by the palette rule",
         WithPaletteAlpha(Recipe(3, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1, 3}}), {1, 100}),
         32,
         {},
         // (t * c + 255) shr 8: entry 1 (200, 100, 50) at 100 gives 79, 40, 20; entry 0 at 1 gives 1, 1, 1.
         {{1, 1, 1, 1, 20, 40, 79, 100, 91, 90, 90, 255}},
         {},
         true});
    // Two fully transparent entries count as more than one translucent entry, so the page is
    // composited. Index 3 lies past the alpha list and stays opaque.
    cases.push_back({"2-bit palette with translucent entries is composited too",
                     WithPaletteAlpha(Recipe(2, 2, PNG_COLOR_TYPE_PALETTE, {{0b01110000}}), {0, 0}),
                     32,
                     {},
                     {{0, 0, 0, 0, 91, 90, 90, 255}},
                     {},
                     true});
    // A transparency chunk whose entries are all opaque still sends the page to 32-bit
    // compositing, though the colours come out unchanged.
    cases.push_back({"palette whose transparency holds no entry below 255 is composited unchanged",
                     WithPaletteAlpha(Recipe(2, 8, PNG_COLOR_TYPE_PALETTE, {{1, 2}}), {255, 255}),
                     32,
                     {},
                     {{50, 100, 200, 255, 128, 255, 0, 255}},
                     {},
                     true});
    // Exactly one entry below 255 keeps the page indexed at 8 bits and names entry 1's colour as
    // transparent instead of compositing.
    cases.push_back({"palette with one transparent entry stays indexed and names that colour",
                     WithPaletteAlpha(Recipe(3, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1, 2}}), {255, 0, 255}),
                     8,
                     TableOf(kPalette),
                     {{0, 1, 2}},
                     Rgb{200, 100, 50}});
    cases.push_back({"grey 8 bit with a transparent level names it as grey",
                     WithTransparent(Recipe(1, 8, PNG_COLOR_TYPE_GRAY, {{9}}), TransparentGrey(40)),
                     24,
                     {},
                     {{9, 9, 9}},
                     Rgb{40, 40, 40}});
    cases.push_back({"grey 16 bit with a transparent level names its high byte",
                     WithTransparent(Recipe(1, 16, PNG_COLOR_TYPE_GRAY, {{1, 2}}), TransparentGrey(0xAB12)),
                     24,
                     {},
                     {{1, 1, 1}},
                     Rgb{0xAB, 0xAB, 0xAB}});
    // A transparent level of 2 in a 2-bit grey is named by its ramp value, 170.
    cases.push_back({"grey 2 bit with a transparent level names it as the ramp shows it",
                     WithTransparent(Recipe(2, 2, PNG_COLOR_TYPE_GRAY, {{0b01100000}}), TransparentGrey(2)),
                     4,
                     GreyTable({0, 85, 170, 255}),
                     {{0x12}},
                     Rgb{170, 170, 170}});
    cases.push_back({"RGB with a transparent colour keeps its pixels",
                     WithTransparent(Recipe(1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3}}), TransparentRgb(7, 8, 9)),
                     24,
                     {},
                     {{3, 2, 1}},
                     Rgb{7, 8, 9}});
    return cases;
}

TEST(PngDecode, EachColourTypeAndDepthLandsInItsRasterFormat) {
    for (const auto& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        const Raster page = Decode(EncodePng(c.recipe));
        EXPECT_EQ(page.width, c.recipe.width);
        EXPECT_EQ(page.height, c.recipe.height);
        ASSERT_EQ(page.bitsPerPixel, c.bitsPerPixel);
        // Grey pages widened to 24 bits still carry a 256-entry grey ramp, so it is checked entry
        // by entry rather than taken from the case.
        if (c.bitsPerPixel == 24 && c.recipe.colorType == PNG_COLOR_TYPE_GRAY) {
            ASSERT_EQ(page.colorTable.size(), 256u);
            for (int k = 0; k < 256; ++k) {
                EXPECT_EQ(page.colorTable[k],
                          (ColorEntry{std::uint8_t(k), std::uint8_t(k), std::uint8_t(k), 0}));
            }
        } else {
            EXPECT_EQ(page.colorTable, c.colorTable);
        }
        // The stride is the padded row length, while PixelBytesOfRow compares only the pixel bytes
        // of each row.
        ASSERT_EQ(page.stride, RowStride(page.width, page.bitsPerPixel));
        for (int y = 0; y < page.height; ++y) {
            EXPECT_EQ(fixtures::PixelBytesOfRow(page, y), c.rows[y]) << "row " << y;
        }
        EXPECT_EQ(page.traits.transparentColor, c.transparentColor);
        EXPECT_EQ(page.traits.alphaComposited, c.alphaComposited);
    }
}

TEST(PngDecode, InterlacedFilesGiveTheSamePixelsAsPlainOnes) {
    // 13 by 11 rows of 52 bytes, enough for the widest kind (RGBA); each kind takes its leading
    // bytes.
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 11; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 13 * 4; ++x) {
            row.push_back(static_cast<std::uint8_t>(x * 7 + y * 31));
        }
        rows.push_back(row);
    }
    // bytesPerRow is 13 pixels at the kind's bits per pixel, rounded up to whole bytes: 1-bit grey
    // needs 2 and 4-bit palette needs 7.
    const struct {
        int bitDepth;
        int colorType;
        int bytesPerRow;
    } kinds[] = {{1, PNG_COLOR_TYPE_GRAY, 2},    {2, PNG_COLOR_TYPE_PALETTE, 4},
                 {8, PNG_COLOR_TYPE_GRAY, 13},   {8, PNG_COLOR_TYPE_RGB, 39},
                 {8, PNG_COLOR_TYPE_RGBA, 52},   {8, PNG_COLOR_TYPE_GRAY_ALPHA, 26},
                 {4, PNG_COLOR_TYPE_PALETTE, 7}, {8, PNG_COLOR_TYPE_PALETTE, 13}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(::testing::Message() << "depth " << kind.bitDepth << " colour type " << kind.colorType);
        std::vector<std::vector<std::uint8_t>> kindRows;
        for (const auto& row : rows) {
            std::vector<std::uint8_t> r(row.begin(), row.begin() + kind.bytesPerRow);
            if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
                // Keep every index inside the four-entry palette.
                for (auto& byte : r) {
                    // 0x03 keeps a whole-byte index at 0 to 3, and 0x33 keeps both nibbles there.
                    // 2-bit indices are 0 to 3 already, so those bytes stay as they are.
                    byte &= kind.bitDepth == 8 ? 0x03 : kind.bitDepth == 4 ? 0x33 : 0xFF;
                }
            }
            kindRows.push_back(r);
        }
        PngRecipe plain = Recipe(13, kind.bitDepth, kind.colorType, kindRows);
        PngRecipe interlaced = plain;
        interlaced.interlaced = true;
        const Raster a = Decode(EncodePng(plain));
        const Raster b = Decode(EncodePng(interlaced));
        EXPECT_EQ(a.bitsPerPixel, b.bitsPerPixel);
        EXPECT_EQ(PixelsOf(a), PixelsOf(b));
    }
}

// The file gamma, in units of 100000, times 2.2 is the inverse of the exponent. A file gamma of
// 100000 raises v / 255 to 1 / 2.2.
std::uint8_t ExpectedGamma(int v, double gamma) {
    return static_cast<std::uint8_t>(std::round(255.0 * std::pow(v / 255.0, 1.0 / (gamma / 100000.0 * 2.2))));
}

TEST(PngDecode, GammaMapsColourSamplesByTheFileGamma) {
    // File gamma 1.0: v -> 255 * (v / 255) ^ (1 / 2.2).
    const std::vector<std::uint8_t> levels = {0, 1, 64, 128, 200, 254, 255};
    // For 128: 255 * (128 / 255) ^ (1 / 2.2) = 186.4, giving 186; 254 rounds up to 255.
    const std::vector<std::uint8_t> expected = {0, 21, 136, 186, 228, 255, 255};
    PngRecipe recipe = Recipe(static_cast<int>(levels.size()), 8, PNG_COLOR_TYPE_GRAY, {levels});
    recipe.gamma = 100000;
    const Raster page = Decode(EncodePng(recipe));
    for (std::size_t x = 0; x < levels.size(); ++x) {
        // 3 * x picks the first byte of each 24-bit pixel; the three bytes are equal on a grey
        // page.
        EXPECT_EQ(page.Row(0)[3 * x], expected[x]) << "level " << int(levels[x]);
    }
    // The grey table of a grey page stays the plain ramp.
    EXPECT_EQ(page.colorTable[128], (ColorEntry{128, 128, 128, 0}));
}

TEST(PngDecode, GammaOfSrgbLeavesEverySampleAsItIs) {
    std::vector<std::uint8_t> ramp;
    for (int v = 0; v < 256; ++v) {
        ramp.insert(ramp.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), 7});
    }
    PngRecipe recipe = Recipe(256, 8, PNG_COLOR_TYPE_RGB, {ramp});
    // 45455 * 2.2 / 100000 is 1.00001, so the mapping rounds back to every input level.
    recipe.gamma = 45455;
    const Raster page = Decode(EncodePng(recipe));
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(RasterPixel(page, x, 0), (Rgba{std::uint8_t(x), std::uint8_t(255 - x), 7, 255}));
    }
}

TEST(PngDecode, GammaReachesPalettesTransparentColoursAndCompositingButNotAlpha) {
    // The same file gamma as the recipes below, passed to ExpectedGamma to build the expected
    // values.
    const double g = 250000;
    {
        SCOPED_TRACE("palette entries");
        PngRecipe recipe = Recipe(2, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}});
        recipe.gamma = 250000;
        const Raster page = Decode(EncodePng(recipe));
        ASSERT_EQ(page.colorTable.size(), kPalette.size());
        EXPECT_EQ(page.colorTable[1],
                  (ColorEntry{ExpectedGamma(50, g), ExpectedGamma(100, g), ExpectedGamma(200, g), 0}));
    }
    {
        SCOPED_TRACE("transparent colour of an RGB page");
        PngRecipe recipe =
            WithTransparent(Recipe(1, 8, PNG_COLOR_TYPE_RGB, {{64, 64, 64}}), TransparentRgb(64, 1, 128));
        recipe.gamma = 250000;
        const Raster page = Decode(EncodePng(recipe));
        EXPECT_EQ(page.Row(0)[0], ExpectedGamma(64, g));
        EXPECT_EQ(page.traits.transparentColor,
                  (Rgb{ExpectedGamma(64, g), ExpectedGamma(1, g), ExpectedGamma(128, g)}));
    }
    {
        SCOPED_TRACE("RGBA composited after the mapping, alpha kept");
        PngRecipe recipe = Recipe(1, 8, PNG_COLOR_TYPE_RGBA, {{64, 128, 200, 100}});
        recipe.gamma = 250000;
        const Raster page = Decode(EncodePng(recipe));
        // The / 255 compositing rule applied to the already mapped colour, with alpha itself left
        // unmapped.
        auto composite = [](int c, int a) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
        EXPECT_EQ(RasterPixel(page, 0, 0),
                  (Rgba{composite(ExpectedGamma(64, g), 100), composite(ExpectedGamma(128, g), 100),
                        composite(ExpectedGamma(200, g), 100), 100}));
    }
    {
        SCOPED_TRACE("translucent palette composited after the mapping");
        // Entry 0 has alpha 0 and entry 1 has alpha 100, two translucent entries, so the page is
        // composited. The pixel is index 1.
        PngRecipe recipe = WithPaletteAlpha(Recipe(1, 8, PNG_COLOR_TYPE_PALETTE, {{1}}), {0, 100});
        recipe.gamma = 250000;
        const Raster page = Decode(EncodePng(recipe));
        // The palette's >> 8 rule, again applied after the gamma mapping.
        auto composite = [](int c, int t) { return static_cast<std::uint8_t>((t * c + 255) >> 8); };
        EXPECT_EQ(RasterPixel(page, 0, 0),
                  (Rgba{composite(ExpectedGamma(200, g), 100), composite(ExpectedGamma(100, g), 100),
                        composite(ExpectedGamma(50, g), 100), 100}));
    }
}

// A gAMA chunk carrying the value as four big-endian bytes.
std::vector<std::uint8_t> GammaChunk(std::uint32_t value) {
    std::vector<std::uint8_t> data;
    fixtures::PutUint32(data, value);
    return PngChunk("gAMA", data);
}

TEST(PngDecode, GammaValuesAreTakenAsTheyStand) {
    const std::vector<std::uint8_t> plain = EncodePng(Recipe(3, 8, PNG_COLOR_TYPE_GRAY, {{1, 128, 254}}));
    {
        SCOPED_TRACE("zero maps nothing");
        // A gamma of zero skips the mapping entirely, so 128 stays 128.
        const Raster page = Decode(InsertChunkBefore(plain, "IDAT", GammaChunk(0)));
        EXPECT_EQ(RasterPixel(page, 1, 0), (Rgba{128, 128, 128, 255}));
    }
    {
        SCOPED_TRACE("a tiny gamma still maps");
        const Raster page = Decode(InsertChunkBefore(plain, "IDAT", GammaChunk(1)));
        EXPECT_EQ(RasterPixel(page, 1, 0).red, ExpectedGamma(128, 1));
        EXPECT_EQ(RasterPixel(page, 2, 0).red, ExpectedGamma(254, 1));
    }
    {
        SCOPED_TRACE("after the image data it no longer counts");
        // A gAMA placed after IDAT is ignored, leaving the sample unmapped.
        const Raster page = Decode(InsertChunkBefore(plain, "IEND", GammaChunk(100000)));
        EXPECT_EQ(RasterPixel(page, 1, 0), (Rgba{128, 128, 128, 255}));
    }
}

TEST(PngDecode, ColourProfileChunksAreIgnoredEvenWhenDamaged) {
    const std::vector<std::uint8_t> plain =
        EncodePng(Recipe(2, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 40, 50, 60}}));
    // A damaged colour profile chunk; the decoder must not fail on it.
    std::vector<std::uint8_t> badProfile = {'p', 'r', 'o', 'f', 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5};
    std::vector<std::uint8_t> chrm(32, 0);
    auto file = InsertChunkBefore(plain, "IDAT", PngChunk("iCCP", badProfile));
    // An sRGB rendering intent of 9, outside the 0 to 3 range the PNG standard defines.
    file = InsertChunkBefore(file, "IDAT", PngChunk("sRGB", {9}));
    file = InsertChunkBefore(file, "IDAT", PngChunk("cHRM", chrm));
    const Raster page = Decode(file);
    // Pixel 1 keeps the file's 40, 50, 60, untouched by any of the three chunks.
    EXPECT_EQ(RasterPixel(page, 1, 0), (Rgba{40, 50, 60, 255}));
}

TEST(PngDecode, ABadCrcInAnyChunkFailsTheFile) {
    const std::vector<std::uint8_t> plain =
        EncodePng(Recipe(2, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 40, 50, 60}}));
    const auto text = PngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'});
    // A lowercase first letter marks the chunk as ancillary under the PNG standard, so only its
    // CRC can fail it.
    const auto privateChunk = PngChunk("prVt", {1, 2, 3});
    const auto beforeData = InsertChunkBefore(plain, "IDAT", text);
    const auto afterData = InsertChunkBefore(plain, "IEND", text);
    const auto privateAfterData = InsertChunkBefore(plain, "IEND", privateChunk);
    // The undamaged files decode, so only the CRC can be what fails.
    EXPECT_NO_THROW(Decode(beforeData));
    EXPECT_NO_THROW(Decode(afterData));
    EXPECT_NO_THROW(Decode(privateAfterData));
    auto damagedIend = plain;
    // The last four bytes of a file are the end chunk's CRC, so flipping the final bit damages
    // only that CRC.
    damagedIend[damagedIend.size() - 1] ^= 0x01;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"text chunk before the image data", DamageChunk(beforeData, "tEXt")},
        {"text chunk after the image data", DamageChunk(afterData, "tEXt")},
        {"private chunk after the image data", DamageChunk(privateAfterData, "prVt")},
        {"image header", DamageChunk(plain, "IHDR")},
        {"image data", DamageChunk(plain, "IDAT")},
        {"end chunk", damagedIend},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Decode(c.file), EngineError);
    }
}

TEST(PngDecode, MalformedFilesAreRefused) {
    const std::vector<std::uint8_t> plain =
        EncodePng(Recipe(2, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 40, 50, 60}}));
    // A filter byte plus two RGB pixels: one row, for an image declared three rows high.
    const std::vector<std::uint8_t> oneRgbRow = {0, 1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty file", {}},
        {"signature only", std::vector<std::uint8_t>(plain.begin(), plain.begin() + 8)},
        {"cut inside the image data",
         std::vector<std::uint8_t>(plain.begin(), plain.begin() + FindChunk(plain, "IDAT") + 12)},
        {"cut before the end chunk", std::vector<std::uint8_t>(plain.begin(), plain.end() - 12)},
        {"RGB of 4 bits", PngFromChunks(2, 1, 4, PNG_COLOR_TYPE_RGB, {IdatChunk({0, 0x12})})},
        {"palette of 16 bits", PngFromChunks(1, 1, 16, PNG_COLOR_TYPE_PALETTE, {IdatChunk({0, 0, 0})})},
        {"palette without a palette", PngFromChunks(1, 1, 8, PNG_COLOR_TYPE_PALETTE, {IdatChunk({0, 0})})},
        {"too little image data", PngFromChunks(2, 3, 8, PNG_COLOR_TYPE_RGB, {IdatChunk(oneRgbRow)})},
        {"unknown critical chunk", InsertChunkBefore(plain, "IDAT", PngChunk("CRIT", {1}))},
        {"zero width", PngFromChunks(0, 1, 8, PNG_COLOR_TYPE_GRAY, {IdatChunk({0})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Decode(c.file), EngineError);
    }
}

TEST(PngDecode, AHugeHeaderIsRefusedBeforeAnyPixelMemoryIsTaken) {
    // 100000 by 100000 RGB would need 3e10 bytes. A capacity of zero afterwards shows the header
    // was refused before any reservation.
    const auto file = PngFromChunks(100000, 100000, 8, PNG_COLOR_TYPE_RGB, {IdatChunk({0, 1, 2, 3})});
    Raster page;
    EXPECT_THROW(DecodePng(file, page), EngineError);
    EXPECT_EQ(page.pixels.capacity(), 0u);
}

// An image data chunk whose length field claims far more than the file holds.
std::vector<std::uint8_t> LyingIdatHeader() {
    std::vector<std::uint8_t> chunk;
    fixtures::PutUint32(chunk, 0x7FFFFFF0);
    chunk.insert(chunk.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0x60});
    return chunk;
}

TEST(PngDecode, ImageDataTooShortForTheClaimedSizeIsRefusedBeforeAnyPixelMemoryIsTaken) {
    // Within the size bound, but no deflate stream this short can fill 3.6 GB of rows.
    const struct {
        const char* name;
        std::vector<std::uint8_t> chunk;
    } cases[] = {
        {"a short deflate stream", IdatChunk({0, 1, 2, 3})},
        {"a length field beyond the end of the file", LyingIdatHeader()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 30000 by 30000 RGBA is the 3.6e9 bytes of the comment above; both chunks fall far short
        // of filling it.
        const auto file = PngFromChunks(30000, 30000, 8, PNG_COLOR_TYPE_RGBA, {c.chunk});
        Raster page;
        EXPECT_THROW(DecodePng(file, page), EngineError);
        EXPECT_EQ(page.pixels.capacity(), 0u);
    }
}

TEST(PngDecode, ImageDataCompressedAsFarAsDeflateGoesStillDecodes) {
    const int width = 4000;
    const int height = 3000;
    // All-zero rows of a filter byte plus three bytes a pixel, 36,003,000 bytes in all, deflate
    // close to the format's greatest ratio. Any check that refuses short image data must still
    // admit them.
    const std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (1 + 3 * width), 0);
    const Raster page = Decode(PngFromChunks(width, height, 8, PNG_COLOR_TYPE_RGB, {IdatChunk(raw)}));
    EXPECT_EQ(page.height, height);
    EXPECT_EQ(RasterPixel(page, width - 1, height - 1), (Rgba{0, 0, 0, 255}));
}

TEST(PngDecode, PaletteWithAnEmptyTransparencyChunkIsCompositedOverBlack) {
    std::vector<std::uint8_t> plte;
    for (const png_color& c : kPalette) {
        plte.insert(plte.end(), {c.red, c.green, c.blue});
    }
    // An empty transparency chunk holds zero translucent entries, not one, so the page is
    // composited, with every entry opaque.
    const auto file = PngFromChunks(2, 1, 8, PNG_COLOR_TYPE_PALETTE,
                                    {PngChunk("PLTE", plte), PngChunk("tRNS", {}), IdatChunk({0, 1, 3})});
    const Raster page = Decode(file);
    EXPECT_EQ(page.bitsPerPixel, 32);
    EXPECT_TRUE(page.traits.alphaComposited);
    EXPECT_EQ(RasterPixel(page, 0, 0), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(RasterPixel(page, 1, 0), (Rgba{90, 90, 91, 255}));
}

TEST(PngDecode, AWidthBeyondLibpngsDefaultLimitStillDecodes) {
    // 1,200,000 pixels is above libpng's default width limit. A 1-bit row is a filter byte plus
    // 150000 bytes, and those bytes stay packed in the raster.
    const int width = 1200000;
    std::vector<std::uint8_t> row(1 + width / 8, 0xAA);
    row[0] = 0;
    const Raster page = Decode(PngFromChunks(width, 1, 1, PNG_COLOR_TYPE_GRAY, {IdatChunk(row)}));
    EXPECT_EQ(page.width, width);
    EXPECT_EQ(page.Row(0)[width / 8 - 1], 0xAA);
}

TEST(PngDecode, AnAncillaryChunkLargerThanLibpngsDefaultLimitDoesNotFailThePage) {
    const std::vector<std::uint8_t> plain = EncodePng(Recipe(1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3}}));
    // Nine million bytes is beyond libpng's default size limit for ancillary chunks.
    const std::vector<std::uint8_t> bulk(9000000, 0x55);
    const auto file = InsertChunkBefore(plain, "IDAT", PngChunk("prVt", bulk));
    EXPECT_EQ(RasterPixel(Decode(file), 0, 0), (Rgba{1, 2, 3, 255}));
    // Even a chunk too large to keep has its CRC checked.
    EXPECT_THROW(Decode(DamageChunk(file, "prVt")), EngineError);
}

TEST(PngDecode, PaletteIndicesBeyondThePaletteReadAsBlack) {
    // The table grows to cover the highest index used, and the added entries read as black. Index
    // 6 gives 7 entries and index 9 gives 10; at 2 bits, index 3 over a three-entry palette gives
    // 4.
    const struct {
        int bitDepth;
        std::vector<std::uint8_t> row; // pixels 0 and 2 in the palette, pixel 1 beyond it
        std::size_t paletteSize;
        std::size_t tableSize;
    } cases[] = {
        {8, {1, 6, 1}, 4, 7},
        {4, {0x19, 0x10}, 4, 10},
        {2, {0b01110100}, 3, 4},
        {1, {0b01000000}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.bitDepth);
        PngRecipe recipe = Recipe(3, c.bitDepth, PNG_COLOR_TYPE_PALETTE, {c.row});
        recipe.palette.resize(c.paletteSize);
        const Raster page = Decode(EncodePng(recipe));
        ASSERT_EQ(page.colorTable.size(), c.tableSize);
        EXPECT_EQ(RasterPixel(page, 1, 0), (Rgba{0, 0, 0, 255}));
        // With a one-entry palette, pixel 2 is index 0.
        const png_color& inPalette = c.paletteSize > 1 ? kPalette[1] : kPalette[0];
        EXPECT_EQ(RasterPixel(page, 2, 0), (Rgba{inPalette.red, inPalette.green, inPalette.blue, 255}));
    }
}

// Decoding into a used raster reuses its pixel buffer but resets the colour table, the compositing
// flag and the transparent colour.
TEST(PngDecode, APageDecodedIntoAUsedRasterShowsNothingOfThePreviousOne) {
    Raster page;
    DecodePng(EncodePng(WithPaletteAlpha(
                  Recipe(40, 8, PNG_COLOR_TYPE_PALETTE, {std::vector<std::uint8_t>(40, 1)}), {0, 100})),
              page);
    ASSERT_TRUE(page.traits.alphaComposited);
    // The 40-pixel 32-bit page needs more bytes than the later pages, so an unchanged capacity
    // shows the buffer kept rather than freed.
    const auto capacity = page.pixels.capacity();
    DecodePng(EncodePng(WithTransparent(Recipe(2, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}),
                                        TransparentRgb(1, 2, 3))),
              page);
    EXPECT_EQ(page.pixels.capacity(), capacity);
    EXPECT_FALSE(page.traits.alphaComposited);
    EXPECT_EQ(page.bitsPerPixel, 24);
    EXPECT_TRUE(page.colorTable.empty());
    EXPECT_EQ(page.traits.transparentColor, (Rgb{1, 2, 3}));
    DecodePng(EncodePng(Recipe(1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3}})), page);
    // The third page has no transparency chunk, so the colour named by the second page must be
    // cleared.
    EXPECT_FALSE(page.traits.transparentColor);
}

// ---- The public PngSuite ----

std::filesystem::path PngSuiteFolder() {
    return fixtures::CorpusPath("pngsuite");
}

std::vector<std::filesystem::path> SuiteFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(PngSuiteFolder())) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    // Sorting gives a stable order whatever the directory listing returns.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PngSuite, EveryDamagedFileIsRefused) {
    SKIP_WITHOUT_CORPUS("pngsuite");
    int refused = 0;
    for (const auto& path : SuiteFiles()) {
        const std::string name = path.filename().string();
        // Suite files whose names start with x are the damaged ones.
        if (name[0] != 'x') {
            continue;
        }
        SCOPED_TRACE(name);
        Raster page;
        EXPECT_THROW(DecodePng(FileBytes(path), page), EngineError);
        ++refused;
    }
    // The count pins the corpus, so a missing damaged file fails too.
    EXPECT_EQ(refused, 14);
}

TEST(PngTinyHuge, FilesWhoseImageDataLengthsLieAreRefusedWithoutTakingTheirRaster) {
    SKIP_WITHOUT_CORPUS("tiny-huge");
    for (const char* name : {"idat-length-lies-17664x48896.png", "idat-length-lies-256x1114112.png"}) {
        // DecodeInLimitedChild runs the decoder in a child limited to 256 MiB and reports how it
        // ended. Files whose data lengths lie must be refused, not run out of memory.
        EXPECT_EQ(fixtures::DecodeInLimitedChild(DecodePng, fixtures::CorpusPath("tiny-huge") / name,
                                                 256 * fixtures::kMiB),
                  "refused")
            << name;
    }
}

// Palette transparency entries below 255, read from the file's tRNS chunk; -1 without one.
int TranslucentPaletteEntries(const std::vector<std::uint8_t>& file) {
    // The offset is that of the length field. Its low two bytes are enough, since tRNS holds at
    // most 256 entries, and the data starts 8 bytes further on.
    const std::size_t at = FindChunk(file, "tRNS");
    if (at == std::string::npos) {
        return -1;
    }
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        count += file[at + 8 + i] < 255 ? 1 : 0;
    }
    return count;
}

struct SuiteExpectation {
    int bitsPerPixel;
    bool composited;
    bool transparentColour;
};

// The raster format the file name's colour type and depth call for.
SuiteExpectation ExpectedFormat(const std::string& name, const std::vector<std::uint8_t>& file) {
    // Suite names put the colour type digit at index 4 and the depth at 6 and 7: basn3p04 gives
    // type 3, depth 4.
    const int colourType = name[4] - '0';
    const int depth = std::stoi(name.substr(6, 2));
    const int translucent = TranslucentPaletteEntries(file);
    const bool hasTrns = translucent >= 0;
    // Alpha types, and palettes whose tRNS holds other than exactly one entry below 255 (none
    // included), become 32-bit composited pages.
    if (colourType == 4 || colourType == 6 || (colourType == 3 && hasTrns && translucent != 1)) {
        return {32, true, false};
    }
    // Any other page with a transparency chunk names a single transparent colour.
    const bool single = hasTrns;
    if (colourType == 0 || colourType == 3) {
        if (depth == 1) {
            return {1, false, single};
        }
        if (depth < 8) {
            return {4, false, single};
        }
        if (colourType == 3) {
            return {8, false, single};
        }
    }
    // 8- and 16-bit grey and every RGB depth land at 24 bits.
    return {24, false, single};
}

TEST(PngSuite, EveryGoodFileDecodesIntoTheFormatItsTypeCallsFor) {
    SKIP_WITHOUT_CORPUS("pngsuite");
    int checked = 0;
    for (const auto& path : SuiteFiles()) {
        const std::string name = path.filename().string();
        if (name[0] == 'x') {
            continue;
        }
        SCOPED_TRACE(name);
        const auto file = FileBytes(path);
        Raster page;
        ASSERT_NO_THROW(DecodePng(file, page));
        // The overview image must decode, but its format is neither checked nor counted.
        if (name == "PngSuite.png") {
            continue;
        }
        const SuiteExpectation expected = ExpectedFormat(name, file);
        EXPECT_EQ(page.bitsPerPixel, expected.bitsPerPixel);
        EXPECT_EQ(page.traits.alphaComposited, expected.composited);
        EXPECT_EQ(page.traits.transparentColor.has_value(), expected.transparentColour);
        ++checked;
    }
    // The damaged files are left out of the count.
    EXPECT_EQ(checked, 174 - 14);
}

// The file's gamma chunk value, or none.
std::optional<double> FileGamma(const std::vector<std::uint8_t>& file) {
    const std::size_t at = FindChunk(file, "gAMA");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The gamma value is the first four data bytes, big endian, 8 bytes past the length field.
    const std::uint32_t value = (std::uint32_t{file[at + 8]} << 24) | (std::uint32_t{file[at + 9]} << 16) |
                                (std::uint32_t{file[at + 10]} << 8) | file[at + 11];
    return value;
}

TEST(PngSuite, PixelsMatchTheReferenceRenderings) {
    SKIP_WITHOUT_CORPUS("pngsuite");
    // The references hold raw samples as RGBA; this page maps colours by the
    // file gamma and composites translucent pixels over black, so the same is
    // done to the reference before comparing.
    int compared = 0;
    for (const auto& reference :
         std::filesystem::directory_iterator(PngSuiteFolder() / "stb-primary_check")) {
        const std::string name = reference.path().filename().string();
        if (reference.path().extension() != ".png") {
            continue;
        }
        SCOPED_TRACE(name);
        const auto file = FileBytes(PngSuiteFolder() / name);
        const auto expected = fixtures::ReadReferenceRgba(FileBytes(reference.path()));
        const Raster page = Decode(file);
        ASSERT_EQ(page.width, expected.width);
        ASSERT_EQ(page.height, expected.height);
        const auto gamma = FileGamma(file);
        // A zero gamma maps nothing, matching the decoder.
        auto map = [&](int v) { return gamma && *gamma != 0 ? ExpectedGamma(v, *gamma) : std::uint8_t(v); };
        const bool palette = name[4] == '3';
        int mismatches = 0;
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                const Rgba ref = expected.At(x, y);
                Rgba want{map(ref.red), map(ref.green), map(ref.blue), 255};
                if (page.traits.alphaComposited) {
                    auto composite = [&](std::uint8_t c) {
                        // Palette pages follow the >> 8 rule and other types the / 255 rule, as
                        // the decoder does.
                        return palette ? std::uint8_t((ref.alpha * c + 255) >> 8)
                                       : std::uint8_t((c * ref.alpha + 127) / 255);
                    };
                    want = {composite(want.red), composite(want.green), composite(want.blue), ref.alpha};
                } else if (ref.alpha == 0 && page.traits.transparentColor) {
                    EXPECT_EQ(*page.traits.transparentColor, (Rgb{want.red, want.green, want.blue}));
                }
                // Every mismatch is counted, but only the first three per file are reported.
                if (RasterPixel(page, x, y) != want && ++mismatches <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        ++compared;
    }
    EXPECT_EQ(compared, 77);
}

TEST(PngSuite, TwinFilesDecodeToTheSamePixels) {
    SKIP_WITHOUT_CORPUS("pngsuite");
    // Each pair should hold the same image, stored differently.
    const std::pair<const char*, const char*> twins[] = {
        {"basn0g16.png", "basi0g16.png"}, {"basn2c16.png", "basi2c16.png"}, {"basn4a16.png", "basi4a16.png"},
        {"basn6a16.png", "basi6a16.png"}, {"basn0g16.png", "oi9n0g16.png"}, {"basn2c16.png", "oi4n2c16.png"},
        {"z00n2c08.png", "z09n2c08.png"}, {"basn4a16.png", "bggn4a16.png"}, {"basn6a08.png", "bgwn6a08.png"},
        {"s09n3p02.png", "s09i3p02.png"}};
    for (const auto& [first, second] : twins) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        const Raster a = Decode(FileBytes(PngSuiteFolder() / first));
        const Raster b = Decode(FileBytes(PngSuiteFolder() / second));
        EXPECT_EQ(a.bitsPerPixel, b.bitsPerPixel);
        EXPECT_EQ(PixelsOf(a), PixelsOf(b));
    }
}

} // namespace
} // namespace vornalis
