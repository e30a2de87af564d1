/*
 * Checks ComposeSpread, which joins a right page onto the left page's raster, and LosesColour,
 * using pixel readers and writers written here rather than the engine's own. MakeRaster builds
 * pages of each depth from a colour pattern, and ColorAt and IndexAt read them back. The tests
 * then compare every spread pixel with the page pixel, fill colour or nearest palette entry it
 * should show. The left raster is both input and output: its depth, table and traits become the
 * spread's, and its buffer carries over from one spread to the next. Failure cases expect
 * EngineError and check the left raster was left as it was.
 */
#include "compose/SpreadCompose.h"
#include "Error.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vornalis {
namespace {

// Channels are ints so tests can do arithmetic on them without wrapping. Alpha defaults to 255, so
// a three-value Color is opaque, and Color{k} sets only red, which palette patterns use as the
// index.
struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Lets gtest print a failing pixel as rgba(...) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << ")";
}

const Color kWhite{255, 255, 255};
const Color kBlack{0, 0, 0};

// 1-bit pixels are packed most significant bit first: x = 10 is bit 5 of byte 1. 4-bit pixels use
// the high nibble for even x. Every other depth reads byte x, which is only right for 8-bit
// palettes.
int IndexAt(const Raster& raster, int x, int y) {
    const std::uint8_t* row = raster.Row(y);
    switch (raster.bitsPerPixel) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
    default:
        return row[x];
    }
}

// The pixel's own bits are cleared before the index is ORed in, so writing over earlier content
// works. The index is not masked and must fit the depth.
void SetIndexAt(Raster& raster, int x, int y, int index) {
    std::uint8_t* row = raster.Row(y);
    switch (raster.bitsPerPixel) {
    case 1:
        row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | (index << (7 - x % 8)));
        break;
    case 4: {
        const int shift = x % 2 == 0 ? 4 : 0;
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0xF << shift)) | (index << shift));
        break;
    }
    default:
        row[x] = static_cast<std::uint8_t>(index);
    }
}

// A 16-bit pixel is stored low byte first.
int Word(const Raster& raster, int x, int y) {
    return raster.Row(y)[2 * x] | (raster.Row(y)[2 * x + 1] << 8);
}

// The colour a pixel shows, read independently of the engine's conversions.
Color ColorAt(const Raster& raster, int x, int y) {
    const std::uint8_t* p = raster.Row(y);
    switch (raster.bitsPerPixel) {
    case 24:
        return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
    case 32:
        return {p[4 * x + 2], p[4 * x + 1], p[4 * x], p[4 * x + 3]};
    case 16: {
        // 5-6-5 only, which is all these tests build.
        const int w = Word(raster, x, y);
        const int r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
        return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    }
    default: {
        const ColorEntry& e = raster.colorTable.at(static_cast<std::size_t>(IndexAt(raster, x, y)));
        return {e.red, e.green, e.blue};
    }
    }
}

using PixelPattern = std::function<Color(int x, int y)>;

// A raster of the given format whose pixels follow the pattern (palette rasters
// take the pattern's red channel as the index).
Raster MakeRaster(int width, int height, int bitsPerPixel, const PixelPattern& pattern) {
    Raster raster;
    raster.Reset(width, height, bitsPerPixel);
    if (bitsPerPixel == 16) {
        raster.redMask = 0xF800;
        raster.greenMask = 0x07E0;
        raster.blueMask = 0x001F;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < width; ++x) {
            const Color c = pattern(x, y);
            switch (bitsPerPixel) {
            case 24:
                p[3 * x] = static_cast<std::uint8_t>(c.blue);
                p[3 * x + 1] = static_cast<std::uint8_t>(c.green);
                p[3 * x + 2] = static_cast<std::uint8_t>(c.red);
                break;
            case 32:
                p[4 * x] = static_cast<std::uint8_t>(c.blue);
                p[4 * x + 1] = static_cast<std::uint8_t>(c.green);
                p[4 * x + 2] = static_cast<std::uint8_t>(c.red);
                p[4 * x + 3] = static_cast<std::uint8_t>(c.alpha);
                break;
            case 16: {
                const int w = ((c.red >> 3) << 11) | ((c.green >> 2) << 5) | (c.blue >> 3);
                p[2 * x] = static_cast<std::uint8_t>(w & 0xFF);
                p[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
                break;
            }
            default:
                SetIndexAt(raster, x, y, c.red);
            }
        }
    }
    return raster;
}

// The two gradients differ everywhere, so a test can tell a left pixel from a right one; & 255
// keeps each channel a byte.
Color Gradient(int x, int y) {
    return {(x * 7 + y) & 255, (y * 5) & 255, (x + y * 3) & 255};
}
Color OtherGradient(int x, int y) {
    return {(x * 3) & 255, (x + y) & 255, (y * 11 + 7) & 255};
}

// Spreads levels evenly from 0 to 255 with rounding: 2 levels give 0 and 255, and 16 give
// multiples of 17. Levels must be at least 2, because the step divides by levels - 1.
std::vector<ColorEntry> GreyTable(int levels) {
    std::vector<ColorEntry> table;
    for (int k = 0; k < levels; ++k) {
        const auto v = static_cast<std::uint8_t>((k * 255 + (levels - 1) / 2) / (levels - 1));
        table.push_back({v, v, v, 0});
    }
    return table;
}

// Uses squared RGB distance over the first entries only. The strict < keeps the lowest index when
// entries tie.
int NearestByBruteForce(const std::vector<ColorEntry>& table, std::size_t entries, const Color& c) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t k = 0; k < entries; ++k) {
        const int dr = table[k].red - c.red, dg = table[k].green - c.green, db = table[k].blue - c.blue;
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = static_cast<int>(k);
        }
    }
    return best;
}

// Compares whole bytes, so it only suits depths of 8 bits or more, where bytes = bits / 8 is not
// zero.
bool RowBytesEqual(const Raster& a, int ax, int ay, const Raster& b, int bx, int by, int count) {
    const int bytes = a.bitsPerPixel / 8;
    return std::memcmp(a.Row(ay) + ax * bytes, b.Row(by) + bx * bytes,
                       static_cast<std::size_t>(count * bytes)) == 0;
}

// Expects every pixel of the rectangle to show the colour.
void ExpectArea(const Raster& spread, int x0, int y0, int x1, int y1, const Color& color) {
    // Stops at the first wrong pixel, so one bad area gives one failure rather than thousands.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (ColorAt(spread, x, y) != color) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << ColorAt(spread, x, y) << ", expected "
                              << color;
                return;
            }
        }
    }
}

// Expects the page's pixels (as colours) at x0 of the spread, rows 0.. of the page.
void ExpectPageAt(const Raster& spread, int x0, const Raster& page, int firstColumn = 0) {
    // firstColumn skips leading page columns and shifts the rest left to x0.
    for (int y = 0; y < page.height; ++y) {
        for (int x = firstColumn; x < page.width; ++x) {
            if (ColorAt(spread, x0 + x - firstColumn, y) != ColorAt(page, x, y)) {
                ADD_FAILURE() << "spread pixel " << x0 + x - firstColumn << "," << y << " is "
                              << ColorAt(spread, x0 + x - firstColumn, y) << ", the page's " << x << "," << y
                              << " is " << ColorAt(page, x, y);
                return;
            }
        }
    }
}

// Two 1000-pixel pages at 24 bits make a 6000-byte row with no padding, and each half must match
// its page's bytes row by row.
TEST(ComposeSpread, TwoPagesWithoutGutterKeepBothPagesByteForByte) {
    Raster left = MakeRaster(1000, 1400, 24, Gradient);
    const Raster original = left;
    const Raster right = MakeRaster(1000, 1400, 24, OtherGradient);
    ComposeSpread(left, right, 0);
    ASSERT_EQ(left.width, 2000);
    ASSERT_EQ(left.height, 1400);
    EXPECT_EQ(left.bitsPerPixel, 24);
    EXPECT_EQ(left.stride, 6000u);
    EXPECT_EQ(left.pixels.size(), 6000u * 1400u);
    for (int y = 0; y < 1400; ++y) {
        ASSERT_TRUE(RowBytesEqual(left, 0, y, original, 0, y, 1000)) << "left half, row " << y;
        ASSERT_TRUE(RowBytesEqual(left, 1000, y, right, 0, y, 1000)) << "right half, row " << y;
    }
}

// Nodo is passed to ComposeSpread as its third argument and added to the left width to place the
// right page; creepShift defaults to none.
struct PlacementCase {
    std::string name;
    int bits;
    int leftWidth;
    int leftHeight;
    int rightWidth;
    int rightHeight;
    int Nodo;
    std::int32_t creepShift = 0;
};

// The pages of a placement case: colour gradients, or indices of a grey table
// on palette pages; 32-bit pages are composited over black.
std::pair<Raster, Raster> PlacementPages(const PlacementCase& c) {
    // Palette pages take index (x + y) % levels, so it stays inside a 2- or 16-entry table. At 16
    // and 32 bits the red channel is that index as well and the other channels vary. Both pages
    // get the alpha flag only at 32 bits, which makes the fill black.
    if (c.bits == 24) {
        return {MakeRaster(c.leftWidth, c.leftHeight, 24, Gradient),
                MakeRaster(c.rightWidth, c.rightHeight, 24, OtherGradient)};
    }
    const int levels = c.bits == 1 ? 2 : 16;
    Raster left = MakeRaster(c.leftWidth, c.leftHeight, c.bits, [&](int x, int y) {
        return Color{(x + y) % levels, 40 + x, 9 * y, 100 + x};
    });
    Raster right = MakeRaster(c.rightWidth, c.rightHeight, c.bits, [&](int x, int y) {
        return Color{(3 * x + y) % levels, 7 * x, 200 - y, 30 + y};
    });
    if (c.bits <= 8) {
        left.colorTable = GreyTable(levels);
        right.colorTable = GreyTable(levels);
    }
    left.traits.alphaComposited = right.traits.alphaComposited = c.bits == 32;
    return {left, right};
}

// The left page sits at the spread's origin and the right page after the left
// page's width and the gutter; all else is white (black after pages
// composited over black). A negative gutter lets the right page cover the left
// one; when it reaches past the spread's left edge, only its columns inside
// the spread show. A creep shift moves each page toward the fold within its
// own area: the left page right, the right page left, cut at the fold and
// filled at the outer edge, while the spread, the gutter and the fill below a
// shorter page stay.
TEST(ComposeSpread, EachPageSitsInItsPlaceOnTheFill) {
    // With a gutter of -14, the spread is 10 - 14 + 6 = 2 wide and the right page starts at x =
    // -4, so only its columns 4 and 5 show.
    const PlacementCase cases[] = {
        {"gutter: a white band between the pages", 24, 1000, 1400, 1000, 1400, 40},
        {"strip below a shorter left page", 24, 1000, 1400, 900, 1500, 0},
        {"area below a shorter right page and the gutter", 24, 30, 50, 20, 35, 3},
        {"negative gutter overlapping the left page", 24, 10, 6, 6, 6, -4},
        {"negative gutter, right page taller", 24, 10, 4, 6, 7, -3},
        {"negative gutter, right page shorter: the left page shows below it", 24, 10, 7, 6, 3, -5},
        {"negative gutter reaching past the left edge", 24, 10, 5, 6, 5, -14},
        {"negative gutter on a sub-byte spread", 4, 13, 5, 9, 6, -6},
        {"creep: gutter and a shorter right page stay", 24, 10, 6, 8, 4, 3, 2},
        {"creep: shorter left page", 24, 7, 3, 9, 5, 0, 3},
        {"creep as wide as the right page", 24, 10, 5, 4, 5, 2, 4},
        {"creep wider than either page", 24, 10, 5, 8, 5, 2, 11},
        {"creep of the largest shift", 24, 10, 5, 8, 5, 2, std::numeric_limits<std::int32_t>::max()},
        {"creep under a negative gutter: the left page moves under the right one", 24, 10, 6, 8, 5, -4, 2},
        {"creep on 1-bit pages", 1, 13, 5, 11, 6, 1, 5},
        {"creep on 4-bit pages", 4, 9, 5, 7, 4, 3, 3},
        {"creep on 8-bit pages", 8, 9, 5, 7, 4, 0, 2},
        {"creep on 16-bit pages", 16, 9, 5, 7, 4, 2, 3},
        {"creep on pages composited over black", 32, 9, 5, 7, 6, 2, 3},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto [left, right] = PlacementPages(c);
        const Color fill = left.traits.alphaComposited ? kBlack : kWhite;
        const Raster original = left;
        ComposeSpread(left, right, c.Nodo, c.creepShift);
        // int64 keeps x + creep from overflowing when creep is the largest int32. Where the pages
        // overlap, the right page's area is checked first and wins. Worked case: left width 10,
        // gutter 3, creep 2 puts the right page at 13, showing column 2 there; its last two spread
        // columns become fill. On the left, x = 0 and 1 are fill and x = 2 shows column 0, so left
        // columns 8 and 9 are cut at the fold.
        const int width = c.leftWidth + c.Nodo + c.rightWidth;
        const int height = std::max(c.leftHeight, c.rightHeight);
        const int rightX = c.leftWidth + c.Nodo;
        ASSERT_EQ(left.width, width);
        ASSERT_EQ(left.height, height);
        ASSERT_EQ(left.bitsPerPixel, c.bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Color expected = fill;
                if (x >= rightX && y < c.rightHeight) {
                    const std::int64_t column = std::int64_t{x} - rightX + c.creepShift;
                    if (column < c.rightWidth) {
                        expected = ColorAt(right, static_cast<int>(column), y);
                    }
                } else if (x < c.leftWidth && y < c.leftHeight) {
                    const std::int64_t column = std::int64_t{x} - c.creepShift;
                    if (column >= 0) {
                        expected = ColorAt(original, static_cast<int>(column), y);
                    }
                }
                ASSERT_EQ(ColorAt(left, x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }
}

// A creep below zero is refused with EngineError.
TEST(ComposeSpread, NegativeCreepShiftFails) {
    Raster left = MakeRaster(10, 5, 24, Gradient);
    EXPECT_THROW(ComposeSpread(left, MakeRaster(6, 5, 24, Gradient), 0, -1), EngineError);
}

// The spread is 20 + 5 + 15 = 40 wide and 14 high, so the gutter and the strip below the 10-row
// left page take the black fill.
TEST(ComposeSpread, AlphaLeftPageFillsBlackAndTheNextOpaqueSpreadWhiteAgain) {
    // The same two rasters serve both spreads, as in a run.
    Raster left = MakeRaster(20, 10, 32, [](int x, int) { return Color{0, 0, 0, x < 10 ? 0 : 128}; });
    left.traits.alphaComposited = true;
    Raster right = MakeRaster(15, 14, 24, OtherGradient);
    ComposeSpread(left, right, 5);
    ASSERT_EQ(left.width, 40);
    ASSERT_EQ(left.height, 14);
    EXPECT_TRUE(left.traits.alphaComposited);
    EXPECT_EQ(ColorAt(left, 3, 2), (Color{0, 0, 0, 0})) << "the page's own alpha stays";
    ExpectArea(left, 20, 0, 25, 14, kBlack);
    ExpectArea(left, 0, 10, 20, 14, kBlack);
    ExpectPageAt(left, 25, right);

    const Raster nextLeft = MakeRaster(12, 9, 24, Gradient);
    left = nextLeft; // a fresh decode, as AFAssign does: Reset clears the flag
    right = MakeRaster(12, 11, 24, OtherGradient);
    ComposeSpread(left, right, 4);
    EXPECT_FALSE(left.traits.alphaComposited);
    ExpectArea(left, 12, 0, 16, 11, kWhite);
    ExpectArea(left, 0, 9, 12, 11, kWhite);
    ExpectPageAt(left, 0, nextLeft);
    ExpectPageAt(left, 16, right);
}

// The spread after a 90-pixel-wide one reuses the larger buffer. The gutter and the strip below
// the left page must be white rather than bytes left from the gradient spread.
TEST(ComposeSpread, NextSpreadInTheSameBufferShowsNothingOfThePrevious) {
    Raster left = MakeRaster(40, 30, 24, Gradient);
    ComposeSpread(left, MakeRaster(40, 30, 24, OtherGradient), 10);
    // A smaller next page in the same buffer: the grown capacity is reused.
    const Raster nextLeft = MakeRaster(7, 5, 24, OtherGradient);
    left.Reset(7, 5, 24);
    std::memcpy(left.pixels.data(), nextLeft.pixels.data(), nextLeft.pixels.size());
    const Raster nextRight = MakeRaster(9, 6, 24, Gradient);
    ComposeSpread(left, nextRight, 2);
    ASSERT_EQ(left.width, 18);
    ASSERT_EQ(left.height, 6);
    ExpectPageAt(left, 0, nextLeft);
    ExpectArea(left, 7, 0, 9, 6, kWhite);
    ExpectArea(left, 0, 5, 7, 6, kWhite);
    ExpectPageAt(left, 9, nextRight);
}

// The 8-bit left page has 236 greys, so each colour pixel of the right page must become the index
// the brute-force search picks. The left table stays as it was.
TEST(ComposeSpread, ColourPageBesideAGreyPaletteTurnsToTheNearestGreys) {
    Raster left = MakeRaster(10, 12, 8, [](int x, int y) { return Color{(x * 23 + y) % 236, 0, 0}; });
    left.colorTable = GreyTable(236);
    const Raster original = left;
    const Raster right = MakeRaster(11, 12, 24, Gradient);
    ComposeSpread(left, right, 2);
    ASSERT_EQ(left.bitsPerPixel, 8);
    ASSERT_EQ(left.colorTable, GreyTable(236));
    ExpectPageAt(left, 0, original);
    ExpectArea(left, 10, 0, 12, 12, kWhite);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 11; ++x) {
            ASSERT_EQ(IndexAt(left, 12 + x, y), NearestByBruteForce(left.colorTable, 236, Gradient(x, y)))
                << "pixel " << x << "," << y;
        }
    }
}

// Only a colour the left page's table lacks is lost to it: a grey page beside
// grey levels, or palette colours the table holds, lose nothing.
TEST(LosesColour, WhenTheRightPageHoldsAColourTheLeftTableLacks) {
    // A 16-bit gradient loses colour beside greys just as a 24-bit one does. The lacking palette
    // swaps entry 1 for a green the left table does not hold.
    const auto grey = [](int x, int y) {
        const int level = (x * 40 + y) & 255;
        return Color{level, level, level};
    };
    const auto paletteLeft = [] {
        Raster left = MakeRaster(4, 4, 8, [](int, int) { return Color{0, 0, 0}; });
        left.colorTable = {{10, 20, 30, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}};
        return left;
    };
    struct Case {
        std::string name;
        Raster left;
        Raster right;
        bool loses;
    };
    Raster greyLeft = MakeRaster(4, 4, 8, [](int, int) { return Color{0, 0, 0}; });
    greyLeft.colorTable = GreyTable(236);
    Raster paletteRight = MakeRaster(3, 4, 4, [](int x, int) { return Color{x, 0, 0}; });
    paletteRight.colorTable = {{10, 20, 30, 0}, {0, 0, 200, 0}, {255, 255, 255, 0}};
    Raster otherPaletteRight = paletteRight;
    otherPaletteRight.colorTable[1] = {0, 200, 0, 0};
    const Case cases[] = {
        {"colour beside grey levels", greyLeft, MakeRaster(5, 4, 24, Gradient), true},
        {"16-bit colour beside grey levels", greyLeft, MakeRaster(5, 4, 16, Gradient), true},
        {"grey beside grey levels", greyLeft, MakeRaster(5, 4, 24, grey), false},
        {"palette colours the table holds", paletteLeft(), paletteRight, false},
        {"a palette colour the table lacks", paletteLeft(), otherPaletteRight, true},
        {"colour beside true colour", MakeRaster(4, 4, 24, Gradient), MakeRaster(5, 4, 24, OtherGradient),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LosesColour(c.left, c.right), c.loses) << c.name;
    }
}

// Palette spreads of every depth: the right page's pixels take the nearest
// colour of the spread's table, lowest index on a tie, and the fill is the
// table's nearest to white.
TEST(ComposeSpread, PalettePagesMapToTheSpreadsTable) {
    // The spread is 13 + 3 + 9 = 25 wide, with the right page at 16 and 9 rows, below the left
    // page's 7.
    struct Case {
        std::string name;
        int leftBits;
        std::vector<ColorEntry> leftTable;
        int rightBits;
        std::vector<ColorEntry> rightTable; // empty: the right page has no palette
    };
    const std::vector<ColorEntry> blackWhite{{0, 0, 0, 0}, {255, 255, 255, 0}};
    const std::vector<ColorEntry> whiteBlack{{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Entries 2 and 3 are the same colour: a tie goes to 2.
    const std::vector<ColorEntry> sixteen = [] {
        std::vector<ColorEntry> t(16);
        for (int k = 0; k < 16; ++k) {
            t[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k * 17),
                                              static_cast<std::uint8_t>(255 - k * 17),
                                              static_cast<std::uint8_t>((k * 40) % 256), 0};
        }
        t[3] = t[2];
        return t;
    }();
    const Case cases[] = {
        {"1-bit beside 1-bit with the inverse table", 1, blackWhite, 1, whiteBlack},
        {"1-bit beside colour", 1, blackWhite, 24, {}},
        {"4-bit beside 4-bit with the same table", 4, sixteen, 4, sixteen},
        {"4-bit beside 8-bit grey", 4, sixteen, 8, GreyTable(256)},
        {"4-bit beside 16-bit", 4, sixteen, 16, {}},
        {"8-bit grey beside 1-bit", 8, GreyTable(236), 1, whiteBlack},
        {"8-bit grey beside 32-bit", 8, GreyTable(236), 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left indices run (x + 3y) modulo the table size. A right page without a table gets the
        // gradient's red, and a palette page gets (5x + y) modulo its own size.
        const int leftEntries = static_cast<int>(c.leftTable.size());
        Raster left =
            MakeRaster(13, 7, c.leftBits, [&](int x, int y) { return Color{(x + 3 * y) % leftEntries}; });
        left.colorTable = c.leftTable;
        const Raster original = left;
        const int rightEntries = c.rightTable.empty() ? 256 : static_cast<int>(c.rightTable.size());
        Raster right = MakeRaster(9, 9, c.rightBits, [&](int x, int y) {
            const Color g = Gradient(x, y);
            return Color{c.rightTable.empty() ? g.red : (x * 5 + y) % rightEntries, g.green, g.blue};
        });
        right.colorTable = c.rightTable;
        ComposeSpread(left, right, 3);
        ASSERT_EQ(left.bitsPerPixel, c.leftBits);
        ASSERT_EQ(left.colorTable, c.leftTable);
        ASSERT_EQ(left.width, 25);
        ASSERT_EQ(left.height, 9);
        // Only entries the depth can address compete for nearest, so at most 2 at 1 bit and 16 at
        // 4 bits.
        const std::size_t usable = std::min<std::size_t>(c.leftTable.size(), std::size_t{1} << c.leftBits);
        ExpectPageAt(left, 0, original);
        const int fillIndex = NearestByBruteForce(c.leftTable, usable, kWhite);
        // The same table keeps its indices, duplicates included.
        const bool sameTable = c.leftBits == c.rightBits && c.leftTable == c.rightTable;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 25; ++x) {
                int expected = fillIndex;
                if (x >= 16 && sameTable) {
                    expected = IndexAt(right, x - 16, y);
                } else if (x >= 16) {
                    expected = NearestByBruteForce(c.leftTable, usable, ColorAt(right, x - 16, y));
                } else if (x < 13 && y < 7) {
                    expected = IndexAt(original, x, y);
                }
                ASSERT_EQ(IndexAt(left, x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }
}

// Entries 8 and 9 share one colour, so nearest-colour mapping would turn 9 into 8; the expected 9
// shows the indices were copied directly.
TEST(ComposeSpread, SamePaletteBesideItselfKeepsEveryIndexEvenOnDuplicateEntries) {
    std::vector<ColorEntry> table = GreyTable(256);
    table[9] = table[8];
    Raster left = MakeRaster(5, 4, 8, [](int x, int y) { return Color{x + y}; });
    left.colorTable = table;
    Raster right = MakeRaster(6, 4, 8, [](int x, int) { return Color{9 + x % 2}; });
    right.colorTable = table;
    ComposeSpread(left, right, 0);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(IndexAt(left, 5 + x, 0), 9 + x % 2);
    }
}

// The left page's alpha of 0 is kept as it stands, but without the composited flag its fill is
// white. ExpectPageAt compares alpha too, so the right page's own alpha must survive.
TEST(ComposeSpread, ThirtyTwoBitSpreadHoldsOpaqueAlphaExceptWhereAnAlphaPageBroughtIts) {
    // A CMYK JPEG becomes an opaque 32-bit page; its fourth byte means nothing.
    Raster left = MakeRaster(8, 6, 32, [](int x, int y) { return Color{x * 30, y * 40, 77, 0}; });
    const Raster alphaRight = [] {
        Raster r = MakeRaster(5, 8, 32, [](int x, int y) { return Color{x * 50, y * 30, 9, x * 60}; });
        r.traits.alphaComposited = true;
        return r;
    }();
    ComposeSpread(left, alphaRight, 2);
    ASSERT_EQ(left.bitsPerPixel, 32);
    ASSERT_EQ(left.width, 15);
    EXPECT_EQ(ColorAt(left, 1, 1), (Color{30, 40, 77, 0})) << "the left page's bytes stay";
    ExpectArea(left, 8, 0, 10, 8, kWhite);
    ExpectArea(left, 0, 6, 8, 8, kWhite);
    ExpectPageAt(left, 10, alphaRight);

    Raster opaqueLeft = MakeRaster(4, 4, 32, Gradient);
    const Raster opaqueRight = MakeRaster(4, 4, 32, [](int x, int y) { return Color{x, y, 1, 0}; });
    // An opaque right page whose fourth byte is 0 lands with alpha 255.
    ComposeSpread(opaqueLeft, opaqueRight, 0);
    for (int x = 4; x < 8; ++x) {
        EXPECT_EQ(ColorAt(opaqueLeft, x, 2), (Color{x - 4, 2, 1, 255}));
    }

    Raster colourLeft = MakeRaster(4, 4, 32, Gradient);
    const Raster rgbRight = MakeRaster(3, 4, 24, OtherGradient);
    // A 24-bit page reads back with alpha 255, so the 32-bit spread must write 255 there.
    ComposeSpread(colourLeft, rgbRight, 0);
    ExpectPageAt(colourLeft, 4, rgbRight);
}

TEST(ComposeSpread, ThirtyTwoBitRightPageBesideTwentyFourBitsLosesItsAlpha) {
    Raster left = MakeRaster(4, 3, 24, Gradient);
    Raster right = MakeRaster(4, 3, 32, [](int x, int y) { return Color{x * 60, y * 80, 200, 17}; });
    right.traits.alphaComposited = true;
    // Only the alpha is dropped; at row 2 green is 2 * 80 = 160, and red and blue pass through.
    ComposeSpread(left, right, 1);
    ASSERT_EQ(left.bitsPerPixel, 24);
    EXPECT_FALSE(left.traits.alphaComposited);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(ColorAt(left, 5 + x, 2), (Color{x * 60, 160, 200}));
    }
}

TEST(ComposeSpread, SixteenBitPagesConvertByTheirMasks) {
    // 24 -> 16 keeps the top bits; white is every mask bit.
    Raster left16 = MakeRaster(4, 3, 16, Gradient);
    const Raster original16 = left16;
    const Raster right24 = MakeRaster(6, 3, 24, [](int x, int y) {
        return Color{255 - x * 40, x * 40 + y, 7 * x};
    });
    ComposeSpread(left16, right24, 2);
    ASSERT_EQ(left16.bitsPerPixel, 16);
    EXPECT_EQ(left16.redMask, 0xF800u);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Word(left16, x, 1), Word(original16, x, 1));
    }
    // The gutter fill is 0xFFFF, every mask bit set.
    EXPECT_EQ(Word(left16, 4, 0), 0xFFFF);
    EXPECT_EQ(Word(left16, 5, 2), 0xFFFF);
    for (int x = 0; x < 6; ++x) {
        const Color c = ColorAt(right24, x, 1);
        EXPECT_EQ(Word(left16, 6 + x, 1), ((c.red >> 3) << 11) | ((c.green >> 2) << 5) | (c.blue >> 3));
    }

    // 16 -> 24 repeats the channel bits: 5-bit 31 is 255, 16 is 132; 6-bit 32 is 130.
    Raster left24 = MakeRaster(2, 2, 24, Gradient);
    Raster right16;
    right16.Reset(3, 2, 16);
    right16.redMask = 0x7C00; // 5-5-5
    right16.greenMask = 0x03E0;
    right16.blueMask = 0x001F;
    // The middle word is red 16, green 1, blue 30 at 5-5-5. It widens to 128 | 4 = 132, 8 | 0 = 8
    // and 240 | 7 = 247.
    const int words[] = {0x7FFF, (16 << 10) | (1 << 5) | 30, 0};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            right16.Row(y)[2 * x] = static_cast<std::uint8_t>(words[x] & 0xFF);
            right16.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(words[x] >> 8);
        }
    }
    ComposeSpread(left24, right16, 0);
    EXPECT_EQ(ColorAt(left24, 2, 0), kWhite);
    EXPECT_EQ(ColorAt(left24, 3, 1), (Color{132, 8, 247}));
    EXPECT_EQ(ColorAt(left24, 4, 1), kBlack);

    Raster left32 = MakeRaster(1, 1, 32, Gradient);
    const Raster right565 = [] {
        Raster r;
        r.Reset(1, 1, 16);
        r.redMask = 0xF800;
        r.greenMask = 0x07E0;
        r.blueMask = 0x001F;
        // Red 16, green 32 and blue 1 widen to 132, 130 and 8, with alpha 255 on the 32-bit
        // spread.
        const int w = (16 << 11) | (32 << 5) | 1;
        r.Row(0)[0] = static_cast<std::uint8_t>(w & 0xFF);
        r.Row(0)[1] = static_cast<std::uint8_t>(w >> 8);
        return r;
    }();
    ComposeSpread(left32, right565, 0);
    EXPECT_EQ(ColorAt(left32, 1, 0), (Color{132, 130, 8, 255}));
}

// ColorEntry holds blue, green, red in that order, so entry {1, 2, 3} shows as red 3, green 2,
// blue 1. Pixel 11 is right-page index 8, one of the padding entries {9, 8, 7}.
TEST(ComposeSpread, PaletteRightPageBesideTrueColourTakesItsTableColours) {
    Raster left = MakeRaster(3, 3, 24, Gradient);
    Raster right = MakeRaster(9, 3, 4, [](int x, int) { return Color{x}; });
    right.colorTable = {{1, 2, 3, 0}, {40, 50, 60, 0}, {200, 100, 0, 0}};
    right.colorTable.resize(16, ColorEntry{9, 8, 7, 0});
    ComposeSpread(left, right, 0);
    EXPECT_EQ(ColorAt(left, 3, 0), (Color{3, 2, 1}));
    EXPECT_EQ(ColorAt(left, 4, 1), (Color{60, 50, 40}));
    EXPECT_EQ(ColorAt(left, 5, 2), (Color{0, 100, 200}));
    EXPECT_EQ(ColorAt(left, 11, 2), (Color{7, 8, 9}));
}

// The spread takes its table, transparent colour and header flag from the left page even when it
// is true colour. The alpha flag stays off, as neither page had it.
TEST(ComposeSpread, SpreadKeepsTheLeftPagesTableTransparentColourAndFlags) {
    Raster left = MakeRaster(3, 3, 24, Gradient);
    left.colorTable = GreyTable(256);
    left.traits.transparentColor = Rgb{1, 2, 3};
    left.traits.os2Header = true;
    ComposeSpread(left, MakeRaster(2, 2, 24, Gradient), 1);
    EXPECT_EQ(left.colorTable, GreyTable(256));
    EXPECT_EQ(left.traits.transparentColor, (Rgb{1, 2, 3}));
    EXPECT_TRUE(left.traits.os2Header);
    EXPECT_FALSE(left.traits.alphaComposited);
}

// A gutter of -16 gives 10 - 16 + 6 = 0 columns, and the int32 minimum must fail without
// overflowing. In both cases the left page keeps its width.
TEST(ComposeSpread, SpreadWithoutPositiveWidthFails) {
    Raster left = MakeRaster(10, 5, 24, Gradient);
    const Raster right = MakeRaster(6, 5, 24, Gradient);
    EXPECT_THROW(ComposeSpread(left, right, -16), EngineError);
    EXPECT_THROW(ComposeSpread(left, right, std::numeric_limits<std::int32_t>::min()), EngineError);
    EXPECT_EQ(left.width, 10);
}

// A gutter of the int32 maximum overflows the width, and 300'000'000 columns at 3 bytes each
// passes the raster bound. The unchanged capacity and bytes show that both are refused before any
// allocation or write.
TEST(ComposeSpread, GutterTooLargeToHoldFailsBeforeTakingMemory) {
    Raster left = MakeRaster(10, 5, 24, Gradient);
    const Raster original = left;
    const std::size_t capacity = left.pixels.capacity();
    const Raster right = MakeRaster(6, 5, 24, Gradient);
    EXPECT_THROW(ComposeSpread(left, right, std::numeric_limits<std::int32_t>::max()), EngineError);
    EXPECT_THROW(ComposeSpread(left, right, 300'000'000), EngineError);
    EXPECT_EQ(left.pixels.capacity(), capacity);
    EXPECT_EQ(left.width, original.width);
    EXPECT_EQ(left.pixels, original.pixels);
}

} // namespace
} // namespace vornalis
