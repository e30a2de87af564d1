/*
 * Checks the preview pipeline. MakeThumbnail box-filters any raster down or up to a thumbnail
 * kThumbnailHeight rows high, stored as packed three-byte pixels. MakePreviewSheet lays thumbnails
 * in pairs on a grey 24-bit sheet, one row per sheet, with a strip of labels under each.
 * LabelSpread works those labels out from a booklet's page order, binding and spread areas. The
 * helpers build solid BGR rasters and read pixels back as Rgb, so each expectation is a plain
 * colour. The label test redraws each line of text alone with the same text routines and compares
 * pixel for pixel.
 */
#include "compose/Preview.h"
#include "Error.h"
#include "raster/Raster.h"
#include "text/TextDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornalis {
namespace {

// Grey that fills the sheet wherever no thumbnail or label pixel lands; the layout tests find the
// edge of each box by stepping one pixel out onto it.
const Rgb kBackground{224, 224, 224};

// Builds a 24-bit raster of one colour, writing bytes in blue, green, red order; both pixel
// readers below reverse that order back into Rgb.
Raster SolidRaster(int width, int height, Rgb color) {
    Raster raster;
    raster.Reset(width, height, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = raster.Row(y) + 3 * x;
            p[0] = color.blue;
            p[1] = color.green;
            p[2] = color.red;
        }
    }
    return raster;
}

// Thumbnail pixels are packed three bytes each with no row padding, so pixel (x, y) starts at (y *
// width + x) * 3; the size_t cast makes the product use size_t rather than int.
Rgb ThumbnailPixel(const Thumbnail& thumbnail, int x, int y) {
    const std::uint8_t* p = thumbnail.pixels.data() + (static_cast<std::size_t>(y) * thumbnail.width + x) * 3;
    return Rgb{p[2], p[1], p[0]};
}

// Same BGR order as SolidRaster, but addressed through Row, so the row layout comes from the
// raster itself.
Rgb SheetPixel(const Raster& sheet, int x, int y) {
    const std::uint8_t* p = sheet.Row(y) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

std::string Describe(Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// The width is the spread's aspect ratio times 200 rows, rounded to the nearest pixel with halves
// going up. 10 x 5 gives 2 * 200 = 400, 5 x 3 gives 333.3 and so 333, and 1 x 401 gives about
// 0.499 and so 0. That last is an empty thumbnail whose pixel buffer must be empty too.
TEST(MakeThumbnail, IsTwoHundredRowsHighAndAsWideAsTheSpreadsShapeRounded) {
    struct Case {
        int width;
        int height;
        int thumbnailWidth;
    };
    const Case cases[] = {
        {10, 5, 400},     // scaled up
        {1000, 400, 500}, // scaled down
        {3, 400, 2},      // 1.5 rounds up
        {1, 400, 1},      // 0.5 rounds up
        {5, 3, 333},      // 333.3 rounds down
        {1, 401, 0},      // under half a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Thumbnail thumbnail = MakeThumbnail(SolidRaster(c.width, c.height, Rgb{1, 2, 3}));
        EXPECT_EQ(thumbnail.width, c.thumbnailWidth);
        // Three bytes per pixel and no padding, so the buffer size checks the height as well as
        // the width.
        EXPECT_EQ(thumbnail.pixels.size(), static_cast<std::size_t>(c.thumbnailWidth) * kThumbnailHeight * 3);
    }
}

// A box filter averages exactly the area under each thumbnail pixel.
TEST(MakeThumbnail, AveragesTheAreaUnderEachPixel) {
    // 400 x 400 halves each way: every thumbnail pixel is the mean of a 2 x 2
    // block, here a checkerboard of black and white cells of one pixel.
    Raster checker = SolidRaster(400, 400, Rgb{0, 0, 0});
    // Whitens every other pixel, starting one pixel later on odd rows, so each 2 x 2 block holds
    // two white and two black pixels.
    for (int y = 0; y < 400; ++y) {
        for (int x = (y % 2); x < 400; x += 2) {
            std::fill_n(checker.Row(y) + 3 * x, 3, std::uint8_t{255});
        }
    }
    const Thumbnail halved = MakeThumbnail(checker);
    ASSERT_EQ(halved.width, 200);
    EXPECT_EQ(ThumbnailPixel(halved, 0, 0), (Rgb{128, 128, 128})); // 127.5 rounds up
    EXPECT_EQ(ThumbnailPixel(halved, 199, 199), (Rgb{128, 128, 128}));

    // Two columns of 2 pixels scaled to 3 x 200: the middle pixel covers half
    // of each column.
    Raster columns = SolidRaster(2, 133, Rgb{200, 0, 10});
    // The second column's bytes are blue, green, red, so it reads back as Rgb{0, 100, 30}. The
    // width comes out 3 because 2 * 200 / 133 is about 3.008.
    for (int y = 0; y < 133; ++y) {
        std::uint8_t* p = columns.Row(y) + 3;
        p[0] = 30, p[1] = 100, p[2] = 0;
    }
    const Thumbnail stretched = MakeThumbnail(columns);
    ASSERT_EQ(stretched.width, 3);
    EXPECT_EQ(ThumbnailPixel(stretched, 0, 100), (Rgb{200, 0, 10}));
    // The middle thumbnail column covers source x from 2/3 to 4/3, half in each column: (200 + 0)
    // / 2, (0 + 100) / 2 and (10 + 30) / 2.
    EXPECT_EQ(ThumbnailPixel(stretched, 1, 100), (Rgb{100, 50, 20}));
    EXPECT_EQ(ThumbnailPixel(stretched, 2, 100), (Rgb{0, 100, 30}));
}

TEST(MakeThumbnail, ReadsEveryPixelFormatByItsColours) {
    Raster indexed;
    // One bit per pixel with every bit set, so each pixel takes colour table entry 1. The entry's
    // bytes are read blue first, hence Rgb{250, 90, 40}. A 4 x 2 spread scales to 400 x 200.
    indexed.Reset(4, 2, 1);
    indexed.colorTable = {{0, 0, 0, 0}, {40, 90, 250, 0}};
    std::fill(indexed.pixels.begin(), indexed.pixels.end(), std::uint8_t{0xFF});
    const Thumbnail thumbnail = MakeThumbnail(indexed);
    ASSERT_EQ(thumbnail.width, 400);
    EXPECT_EQ(ThumbnailPixel(thumbnail, 399, 199), (Rgb{250, 90, 40}));
}

// Thumbnails sit 8 pixels apart and 8 from the sheet's edges. The sheet is as wide as its widest
// row (400 + 8 + 200), and each row is 200 thumbnail rows plus a 40-row label strip. So the second
// row starts at y = 8 + 248 = 256, and its B side starts at x = 8 + 300 + 8 = 316.
TEST(MakePreviewSheet, LaysOutOneRowPerSheetWithTheASideLeftOfTheBSide) {
    // Two sheets of spreads 400, 200, 300 and 100 pixels wide (as thumbnails).
    const Rgb colors[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 0}};
    const int widths[] = {400, 200, 300, 100};
    std::vector<Thumbnail> thumbnails;
    for (int k = 0; k < 4; ++k) {
        // A source widths[k] / 20 wide and 10 high scales by 20, giving exactly the thumbnail
        // width wanted.
        thumbnails.push_back(MakeThumbnail(SolidRaster(widths[k] / 20, 10, colors[k])));
        ASSERT_EQ(thumbnails.back().width, widths[k]);
    }
    Raster sheet;
    MakePreviewSheet(sheet, thumbnails, std::vector<PreviewLabels>(4));
    EXPECT_EQ(sheet.bitsPerPixel, 24);
    EXPECT_EQ(sheet.width, 8 + 400 + 8 + 200 + 8);
    // Each row: the thumbnails, the strip of their labels, the margin.
    EXPECT_EQ(sheet.height, 8 + 200 + 40 + 8 + 200 + 40 + 8);

    struct Box {
        int x;
        int y;
        int width;
        Rgb color;
    };
    const Box boxes[] = {
        {8, 8, 400, colors[0]},
        {416, 8, 200, colors[1]},
        {8, 256, 300, colors[2]},
        {316, 256, 100, colors[3]},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(Describe(box.color));
        // Checks the top-left and bottom-right pixels inside each box, then the four pixels just
        // outside it, which must all be background.
        for (const auto& [x, y] : {std::pair{box.x, box.y}, std::pair{box.x + box.width - 1, box.y + 199}}) {
            EXPECT_EQ(SheetPixel(sheet, x, y), box.color) << x << "," << y;
        }
        EXPECT_EQ(SheetPixel(sheet, box.x - 1, box.y), kBackground);
        EXPECT_EQ(SheetPixel(sheet, box.x + box.width, box.y + 199), kBackground);
        EXPECT_EQ(SheetPixel(sheet, box.x, box.y - 1), kBackground);
        EXPECT_EQ(SheetPixel(sheet, box.x + box.width - 1, box.y + 200), kBackground);
    }
    EXPECT_EQ(SheetPixel(sheet, sheet.width - 1, sheet.height - 1), kBackground);
    EXPECT_EQ(SheetPixel(sheet, 500, 300), kBackground); // right of the narrower second row
}

// The first call puts two thumbnails 1 << 24 pixels wide side by side. The second passes two
// thumbnails but only one set of labels, and that mismatch must throw as well.
TEST(MakePreviewSheet, RefusesASheetTooLargeToHold) {
    Thumbnail wide;
    wide.width = 1 << 24;
    EXPECT_THROW(
        {
            Raster sheet;
            MakePreviewSheet(sheet, std::vector<Thumbnail>(2, wide), std::vector<PreviewLabels>(2));
        },
        EngineError);
    EXPECT_THROW(
        {
            Raster sheet;
            MakePreviewSheet(sheet, std::vector<Thumbnail>(2), std::vector<PreviewLabels>(1));
        },
        EngineError);
}

// The labels' pixels: each line is the text drawn alone on the sheet's grey,
// centred where it belongs, under the thumbnail it labels.
TEST(MakePreviewSheet, LabelsEachSpreadAndEachPageUnderItsThumbnail) {
    // White 300 x 200 sources give 300-wide thumbnails, so label centres land at 8 + fraction *
    // 300 on the first and 316 + fraction * 300 on the second. For example, 0.25 gives 83 and 0.8
    // gives 556.
    const std::vector<Thumbnail> thumbnails{MakeThumbnail(SolidRaster(300, 200, Rgb{255, 255, 255})),
                                            MakeThumbnail(SolidRaster(300, 200, Rgb{255, 255, 255}))};
    PreviewLabels first{"1a · sheet 1 outside", "1", "8", 0.25, 0.75};
    PreviewLabels second{"1b · sheet 1 inside", "7 (blank)", "2", 0.3, 0.8};
    Raster sheet;
    MakePreviewSheet(sheet, thumbnails, {first, second});

    struct Line {
        std::string text;
        int centreX;
        int centreY;
    };
    // Page numbers are centred 11 rows below the thumbnail and the spread name 29 rows below, both
    // inside the 40-row strip.
    const Line lines[] = {
        {"1", 8 + 75, 8 + 200 + 11},
        {"8", 8 + 225, 8 + 200 + 11},
        {"1a · sheet 1 outside", 8 + 150, 8 + 200 + 29},
        {"7 (blank)", 316 + 90, 8 + 200 + 11},
        {"2", 316 + 240, 8 + 200 + 11},
        {"1b · sheet 1 inside", 316 + 150, 8 + 200 + 29},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        // The text alone on grey, in a crop of 20 rows around its middle and
        // a little wider than itself.
        const int half = MeasureText(line.text, kPreviewLabelPixels).width / 2 + 4;
        Raster alone = SolidRaster(2 * half, 20, kBackground);
        DrawTextCentred(alone, half, 10, line.text, kPreviewLabelPixels, Rgb{32, 32, 32});
        int differing = 0;
        int dark = 0;
        for (int y = 0; y < alone.height; ++y) {
            for (int x = 0; x < alone.width; ++x) {
                const Rgb expected = SheetPixel(alone, x, y);
                // Offsets the sheet crop so that its centre (half, 10) falls on the line's
                // expected centre, the same point the text was centred on when drawn alone.
                differing += SheetPixel(sheet, line.centreX - half + x, line.centreY - 10 + y) != expected;
                dark += expected != kBackground;
            }
        }
        // Requires some text pixels, so a label that drew nothing cannot pass simply by matching
        // the grey.
        EXPECT_GT(dark, 10);
        EXPECT_EQ(differing, 0);
    }
}

// The spread areas give 300 for the left page, a 20-pixel gap, then 100 for the right page, 420 in
// all. Untouched, the centres are 150 / 420 and (320 + 50) / 420. Turned, the 100-wide area comes
// first, giving centres 50 / 420 and (120 + 150) / 420, and the page numbers swap sides. Left
// binding also swaps the page numbers, and a nonzero sheetsPerGroup adds the group to the spread
// name.
TEST(LabelSpread, NamesTheSheetAndSideAndNumbersThePagesAsTheyShow) {
    // Eight pages, the last two blank; spreads 300 + 20 + 100 pixels wide.
    const std::vector<BookletPage> booklet = PadPages(6, PagePadding::End);
    const SpreadAreas areas{300, 320, 100};
    struct Case {
        std::size_t spread;
        Binding binding;
        bool turned;
        PreviewLabels labels;
        std::size_t sheetsPerGroup = 0;
    };
    const Case cases[] = {
        {0, Binding::right, false, {"s1a · sheet 1 outside", "1", "8 (blank)", 150 / 420.0, 370 / 420.0}},
        {0, Binding::left, false, {"s1a · sheet 1 outside", "8 (blank)", "1", 150 / 420.0, 370 / 420.0}},
        {1, Binding::right, false, {"s1b · sheet 1 inside", "7 (blank)", "2", 150 / 420.0, 370 / 420.0}},
        {1, Binding::right, true, {"s1b · sheet 1 inside", "2", "7 (blank)", 50 / 420.0, 270 / 420.0}},
        {3, Binding::right, false, {"s2b · sheet 2 inside", "5", "4", 150 / 420.0, 370 / 420.0}},
        // In groups of one sheet the second sheet is a booklet of its own.
        {2,
         Binding::right,
         false,
         {"s2a · sheet 2 outside · group 2", "5", "8 (blank)", 150 / 420.0, 370 / 420.0},
         1},
        {1, Binding::left, false, {"s1b · sheet 1 inside · group 1", "2", "3", 150 / 420.0, 370 / 420.0}, 1},
    };
    const char* names[] = {"s1a", "s1b", "s2a", "s2b"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spread) + (c.turned ? " turned" : ""));
        // A sheetsPerGroup of 0, the Case default, keeps the booklet whole and adds no group to
        // the name.
        const PreviewLabels labels =
            LabelSpread(names[c.spread], c.spread, booklet, c.binding, c.sheetsPerGroup, areas, c.turned);
        EXPECT_EQ(labels.spread, c.labels.spread);
        EXPECT_EQ(labels.leftPage, c.labels.leftPage);
        EXPECT_EQ(labels.rightPage, c.labels.rightPage);
        EXPECT_NEAR(labels.leftCentre, c.labels.leftCentre, 1e-9);
        EXPECT_NEAR(labels.rightCentre, c.labels.rightCentre, 1e-9);
    }
}

} // namespace
} // namespace vornalis
