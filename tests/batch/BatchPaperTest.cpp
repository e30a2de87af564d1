// vornalis-batch with lengths on paper and sheets: gutter, creep and margin in
// millimetres or inches at the booklet's resolution.

#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/JpegFixtures.h"
#include "fixtures/PdfReading.h"
#include "fixtures/PngFixtures.h"
#include "raster/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchResult;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::ScratchFolder;

Arguments With(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Makes the first page of the fixture booklet record no resolution (the
// fixture's pages record 2835 pixels per metre, 72 dpi).
void ForgetFirstPageResolution(const fs::path& source) {
    std::vector<std::uint8_t> first = fixtures::FileBytes(source / "p00.bmp");
    std::fill(first.begin() + 38, first.begin() + 46, 0);
    fixtures::WriteBytes(source / "p00.bmp", std::string(first.begin(), first.end()));
}

// A length in mm or in is the whole number of pixels it covers at the booklet's
// resolution (--dpi, else the first page's, else 300): the spreads are those
// of that many pixels, byte for byte.
TEST(BatchPaper, LengthsOnPaperAreWholePixelsAtTheBookletsResolution) {
    struct Case {
        std::string name;
        bool firstPageRecordsNone;
        Arguments onPaper;
        Arguments inPixels;
    };
    const Case cases[] = {
        {"5 mm at --dpi 300 is 59 pixels",
         false,
         {"--dpi=300", "--gutter=5mm"},
         {"--dpi=300", "--gutter=59"}},
        {"the first page's 72 dpi", false, {"--gutter=5mm"}, {"--gutter=14"}},
        {"300 dpi without one", true, {"-q", "--gutter", "0.1in"}, {"-q", "--gutter=30"}},
        {"px is pixels", false, {"--gutter=7PX"}, {"--gutter=7"}},
        {"creep in inches", false, {"--dpi=100", "--creep=0.02in"}, {"--dpi=100", "--creep=2"}},
        {"a negative gutter", false, {"--gutter=-1mm"}, {"--gutter=-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, onPaper, inPixels;
        fixtures::WriteBooklet(source.path(), 8);
        if (c.firstPageRecordsNone) {
            ForgetFirstPageResolution(source.path());
        }
        const BatchResult paperRun = RunBatch(With(c.onPaper, {source.text(), onPaper.text()}));
        ASSERT_EQ(paperRun.exitCode, 0) << paperRun.err;
        ASSERT_EQ(RunBatch(With(c.inPixels, {source.text(), inPixels.text()})).exitCode, 0);
        const Names spreads = fixtures::FolderContent(inPixels.path());
        ASSERT_EQ(fixtures::FolderContent(onPaper.path()), spreads);
        for (const std::string& spread : spreads) {
            EXPECT_EQ(fixtures::FileBytes(onPaper.path() / spread),
                      fixtures::FileBytes(inPixels.path() / spread))
                << spread;
        }
    }
}

TEST(BatchPaper, LengthsOnPaperWithoutAResolutionAreMeasuredAt300DpiWithAWarning) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    ForgetFirstPageResolution(source.path());
    const BatchResult result = RunBatch({"--gutter=2mm", source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "vornalis-batch: warning: the first page, p00.bmp, records no resolution; the "
                          "booklet is made at 300 dpi\n" +
                              Lines({"[1/2] 1a", "[2/2] 1b"}));
    // Spread 1a: pages 0 and 3, 4 pixels wide each, and 24 pixels of gutter.
    EXPECT_EQ(fixtures::ReadPng(destination.path() / "1a.png").width, 4 + 24 + 4);
}

// Margins are measured at the booklet's resolution (the fixture's 72 dpi):
// A5 is 420 x 595 pixels, and 3 inches on each side leave nothing of it.
TEST(BatchPaper, MarginsThatLeaveNothingOfTheSheetAreBadUsage) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    const BatchResult result = RunBatch({"--paper=a5", "--margin=3in", source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "vornalis-batch: --margin leaves nothing of the sheet: 216 pixels on each side of 420 x 595 at "
              "72 dpi");
    EXPECT_TRUE(fs::is_empty(destination.path()));
    EXPECT_EQ(RunBatch({"--paper=a5", "--margin=209", source.text(), destination.text()}).exitCode, 0);
}

void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fixtures::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
}

// The width, height and colour type in a PNG file's header.
struct PngFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;
};

PngFrame FrameOf(const fs::path& png) {
    const std::vector<std::uint8_t> file = fixtures::FileBytes(png);
    return {LoadBigEndian32(&file.at(16)), LoadBigEndian32(&file.at(20)), file.at(25)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// A page of width x height whose pixel (x, y) has red x % 251, green y % 241
// and the page's own blue, so that a pixel moved or resampled shows.
std::vector<std::uint8_t> PatternPng(int width, int height, std::uint8_t blue) {
    fixtures::PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x) {
            row.insert(row.end(),
                       {static_cast<std::uint8_t>(x % 251), static_cast<std::uint8_t>(y % 241), blue});
        }
        recipe.rows.push_back(std::move(row));
    }
    return fixtures::EncodePng(recipe);
}

// A4 pages at 300 dpi make A3 spreads; on A4 paper they are scaled to 70.7 %
// (2480 / 3508) and centred on A4 landscape sheets of 3508 x 2480, and the PDF
// is of A4 landscape pages carrying those files as they are.
TEST(BatchPaper, A4PagesOnA4SheetsAreScaledAndCentredAndThePdfIsA4) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteSolidPages(source.path(), ".jpg", 4, 2480, 3508, 300);
    const std::string pdf = (scratch.path() / "b.pdf").string();
    const BatchResult result = RunBatch({"--paper=A4", "--pdf=" + pdf, source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, Lines({"[1/2] 1a", "[2/2] 1b"}));

    // Spread 1a: page 0 (level 40) on the left, page 3 (level 190) on the
    // right; 4960 x 3508 at 2480 / 3508 is 3506 x 2480, from column 1.
    const fixtures::RgbImage sheet = fixtures::ReadPng(destination.path() / "1a.png");
    ASSERT_EQ(sheet.width, 3508);
    ASSERT_EQ(sheet.height, 2480);
    EXPECT_EQ(FrameOf(destination.path() / "1a.png").colourType, 2);
    for (const int y : {0, 1240, 2479}) {
        EXPECT_EQ(sheet.At(0, y), (Rgb{255, 255, 255}));
        EXPECT_EQ(sheet.At(3507, y), (Rgb{255, 255, 255}));
        EXPECT_TRUE(Near(sheet.At(1, y), Rgb{40, 40, 40}, 2));
        EXPECT_TRUE(Near(sheet.At(1752, y), Rgb{40, 40, 40}, 2));
        EXPECT_TRUE(Near(sheet.At(1755, y), Rgb{190, 190, 190}, 2));
        EXPECT_TRUE(Near(sheet.At(3506, y), Rgb{190, 190, 190}, 2));
    }

    const fixtures::PdfView view = fixtures::ReadPdf(pdf);
    ASSERT_EQ(view.pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const fixtures::PdfPageView& page = view.pages[i];
        EXPECT_NEAR(page.width, 3508 * 72 / 300.0, 1e-6);
        EXPECT_NEAR(page.height, 2480 * 72 / 300.0, 1e-6);
        ASSERT_EQ(page.images.size(), 1u);
        EXPECT_EQ(page.images[0].width, 3508);
        EXPECT_EQ(page.images[0].rawData, fixtures::PngImageData(fixtures::FileBytes(
                                              destination.path() / (i == 0 ? "1a.png" : "1b.png"))));
    }
}

// B5 pages on B4 sheets at 100 % fill the sheet exactly, every pixel as the
// spread has it, and a palette spread stays a palette file; the same spreads
// scaled become RGB files.
TEST(BatchPaper, B5PagesOnB4SheetsAtActualSizeAreTheSpreadsPixelForPixel) {
    ScratchFolder source, plain, onSheets;
    // B5 at 30 dpi is 215 x 304 pixels, B4 304 x 430: the spread fits exactly.
    for (std::uint8_t k = 0; k < 4; ++k) {
        WriteFile(source.path() / ("p0" + std::to_string(k) + ".png"), PatternPng(215, 304, 60 * k));
    }
    ASSERT_EQ(RunBatch({"-q", source.text(), plain.text()}).exitCode, 0);
    const BatchResult result =
        RunBatch({"--paper=b4", "--scale=actual", "--dpi=30", source.text(), onSheets.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, Lines({"[1/2] 1a", "[2/2] 1b"}));
    for (const char* spread : {"1a.png", "1b.png"}) {
        SCOPED_TRACE(spread);
        const fixtures::RgbImage expected = fixtures::ReadPng(plain.path() / spread);
        const fixtures::RgbImage sheet = fixtures::ReadPng(onSheets.path() / spread);
        ASSERT_EQ(sheet.width, 430);
        ASSERT_EQ(sheet.height, 304);
        EXPECT_EQ(sheet.pixels, expected.pixels);
    }

    ScratchFolder palette, kept, scaled;
    for (std::uint8_t k = 0; k < 4; ++k) {
        WriteFile(palette.path() / ("p0" + std::to_string(k) + ".png"),
                  fixtures::ZeroPng(20, 30, PNG_COLOR_TYPE_PALETTE, 8, 4));
    }
    ASSERT_EQ(
        RunBatch({"-q", "--paper=A4", "--scale=actual", "--dpi=72", palette.text(), kept.text()}).exitCode,
        0);
    EXPECT_EQ(FrameOf(kept.path() / "1a.png").colourType, 3);
    EXPECT_EQ(FrameOf(kept.path() / "1a.png").width, 842u);
    ASSERT_EQ(RunBatch({"-q", "--paper=A4", "--dpi=72", palette.text(), scaled.text()}).exitCode, 0);
    EXPECT_EQ(FrameOf(scaled.path() / "1a.png").colourType, 2);
}

// A colour right page beside a greyscale JPEG left page: turned grey as the
// composition always did, or kept with --keep-colour.
TEST(BatchPaper, KeepColourKeepsTheRightPagesColoursBesideAGreyJpeg) {
    ScratchFolder source;
    const std::vector<std::uint8_t> grey =
        fixtures::EncodeJpeg(fixtures::GreyRecipe(16, 16, std::vector<std::uint8_t>(256, 128)));
    fixtures::PngRecipe colour;
    colour.width = 16;
    colour.height = 16;
    colour.rows.assign(16, std::vector<std::uint8_t>());
    for (auto& row : colour.rows) {
        for (int x = 0; x < 16; ++x) {
            row.insert(row.end(), {230, 30, static_cast<std::uint8_t>(x * 10)});
        }
    }
    WriteFile(source.path() / "p00.jpg", grey);
    WriteFile(source.path() / "p01.png", fixtures::EncodePng(colour));
    WriteFile(source.path() / "p02.png", fixtures::EncodePng(colour));
    WriteFile(source.path() / "p03.png", fixtures::EncodePng(colour));
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "composed as always");
        ScratchFolder destination;
        Arguments arguments = {"-q", source.text(), destination.text()};
        if (keep) {
            arguments.insert(arguments.begin(), "--keep-colour");
        }
        ASSERT_EQ(RunBatch(arguments).exitCode, 0);
        // Spread 1a: the grey JPEG page on the left, page 3 on the right.
        const fixtures::RgbImage spread = fixtures::ReadPng(destination.path() / "1a.png");
        ASSERT_EQ(spread.width, 32);
        for (int x = 0; x < 16; ++x) {
            const Rgb right = spread.At(16 + x, 8);
            if (keep) {
                EXPECT_EQ(right, (Rgb{230, 30, static_cast<std::uint8_t>(x * 10)})) << x;
            } else {
                EXPECT_TRUE(right.red == right.green && right.green == right.blue) << x;
            }
            EXPECT_TRUE(Near(spread.At(x, 8), Rgb{128, 128, 128}, 2)) << x;
        }
    }
}

// Options at their defaults, and the spellings of one choice, give the same bytes.
TEST(BatchPaper, DefaultsAndSpellingsGiveTheSameSpreads) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    const Arguments same[][2] = {
        {{"--gutter=1"}, {"--gutter=1", "--align=top"}},
        {{"--align=centre"}, {"--align=center"}},
        {{"--paper=A5"}, {"--paper=a5", "--scale=fit", "--margin=0mm"}},
        {{"--paper=A5"}, {"--paper=148x210mm"}},
    };
    for (const auto& pair : same) {
        SCOPED_TRACE(Lines(pair[1]));
        ScratchFolder first, second;
        ASSERT_EQ(RunBatch(With(pair[0], {source.text(), first.text()})).exitCode, 0);
        ASSERT_EQ(RunBatch(With(pair[1], {source.text(), second.text()})).exitCode, 0);
        for (const std::string& spread : fixtures::FolderContent(first.path())) {
            EXPECT_EQ(fixtures::FileBytes(first.path() / spread), fixtures::FileBytes(second.path() / spread))
                << spread;
        }
    }
}

// The print options compose with sheets: the back of a sheet is its sheet
// turned, and the preview shows the sheets.
TEST(BatchPaper, TurnedBacksAndThePreviewShowTheSheets) {
    ScratchFolder source, upright, turned, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    const std::string preview = (scratch.path() / "preview.png").string();
    // A5 at the fixture's 72 dpi is 420 x 595, landscape for the spreads.
    const Arguments sheet = {"-q", "--paper=A5", "--margin=10", "--gutter=1mm", "--creep=1"};
    ASSERT_EQ(RunBatch(With(sheet, {source.text(), upright.text()})).exitCode, 0);
    ASSERT_EQ(
        RunBatch(With(sheet, {"--rotate-back", "--preview", preview, source.text(), turned.text()})).exitCode,
        0);
    const fixtures::RgbImage front = fixtures::ReadPng(upright.path() / "1a.png");
    EXPECT_EQ(fixtures::FileBytes(turned.path() / "1a.png"), fixtures::FileBytes(upright.path() / "1a.png"));
    const fixtures::RgbImage back = fixtures::ReadPng(upright.path() / "1b.png");
    const fixtures::RgbImage backTurned = fixtures::ReadPng(turned.path() / "1b.png");
    ASSERT_EQ(back.width, 595);
    ASSERT_EQ(back.height, 420);
    ASSERT_EQ(backTurned.width, 595);
    for (int y = 0; y < back.height; y += 7) {
        for (int x = 0; x < back.width; x += 5) {
            ASSERT_EQ(backTurned.At(back.width - 1 - x, back.height - 1 - y), back.At(x, y))
                << x << ", " << y;
        }
    }
    // One scale for the booklet: the widest spread, 1b (6 + 3 + 5 pixels),
    // fills the 575 columns inside the 10-pixel margins; 1a (4 + 3 + 4) is
    // narrower at the same scale.
    EXPECT_EQ(back.At(9, 210), (Rgb{255, 255, 255}));
    EXPECT_EQ(back.At(585, 210), (Rgb{255, 255, 255}));
    EXPECT_NE(back.At(11, 210), (Rgb{255, 255, 255}));
    EXPECT_NE(back.At(583, 210), (Rgb{255, 255, 255}));
    EXPECT_EQ(front.At(70, 210), (Rgb{255, 255, 255}));
    EXPECT_NE(front.At(73, 210), (Rgb{255, 255, 255}));
    // Thumbnails 200 rows high of sheets 595 x 420: 283 wide each, a sheet a row.
    EXPECT_EQ(FrameOf(preview).width, 8u + 283 + 8 + 283 + 8);
}

// What a user should hear before the run: spreads cut at 100 %, pages that
// record different resolutions, and screen tones shrunk.
TEST(BatchPaper, WarnsOfCutSpreadsDifferingResolutionsAndShrunkScreenTones) {
    struct Case {
        std::string name;
        Arguments options;
        bool greyPages;
        bool differentResolution;
        std::string warning; // empty: none
    };
    const Case cases[] = {
        {"cut at 100 %",
         {"--paper=0.1x0.1in", "--scale=actual"},
         false,
         false,
         "at 100 % these spreads do not fit inside the sheet's margins (7 x 7 pixels) and are cut at its "
         "edges: "
         "1a, 1b, 2a, 2b"},
        {"enlarged, nothing to say", {"--paper=A4"}, false, false, ""},
        {"different resolutions",
         {"--paper=A4"},
         false,
         true,
         "pages record different resolutions, so they print at different sizes: p00.bmp 72 dpi, p03.bmp 144 "
         "dpi"},
        {"grey pages shrunk",
         {"--paper=1x1in", "--dpi=72"},
         true,
         false,
         "p00.jpg is 1-bit or greyscale: screen tones may show moiré at 72 %"},
        {"grey pages at 100 %",
         {"--paper=1x1in", "--dpi=72", "--scale=actual"},
         true,
         false,
         "at 100 % these spreads do not fit inside the sheet's margins (72 x 72 pixels) and are cut at its "
         "edges: "
         "1a, 1b, 2a, 2b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        if (c.greyPages) {
            for (std::size_t k = 0; k < 8; ++k) {
                WriteFile(
                    source.path() / ("p0" + std::to_string(k) + ".jpg"),
                    fixtures::EncodeJpeg(fixtures::GreyRecipe(50, 70, std::vector<std::uint8_t>(3500, 90))));
            }
        } else {
            fixtures::WriteBooklet(source.path(), 8);
        }
        if (c.differentResolution) {
            std::vector<std::uint8_t> page = fixtures::FileBytes(source.path() / "p03.bmp");
            StoreLittleEndian32(&page[38], 5669);
            StoreLittleEndian32(&page[42], 5669);
            WriteFile(source.path() / "p03.bmp", page);
        }
        const BatchResult result = RunBatch(With(c.options, {source.text(), destination.text()}));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string progress = Lines({"[1/4] 1a", "[2/4] 1b", "[3/4] 2a", "[4/4] 2b"});
        EXPECT_EQ(result.err,
                  (c.warning.empty() ? "" : "vornalis-batch: warning: " + c.warning + "\n") + progress);
    }
}

// Sheets that cannot be made are refused before the run takes memory for them.
TEST(BatchPaper, SheetsThatCannotBeMadeAreRefusedBeforeTheRun) {
    struct Case {
        std::string name;
        Arguments options;
        std::string message;
    };
    const Case cases[] = {
        {"a sheet beyond the raster bound",
         {"--paper=1000x1000in"},
         "the sheet of 72000 x 72000 pixels at 72 dpi is too large to hold"},
        {"spreads smaller than a pixel",
         {"--paper=0.01x0.01in"},
         "at 8.3 % spread 1a (9 x 5 pixels) would be smaller than a pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 8);
        const BatchResult result = RunBatch(With(c.options, {source.text(), destination.text()}));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
}

} // namespace
} // namespace vornalis
