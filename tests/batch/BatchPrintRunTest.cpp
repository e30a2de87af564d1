// vornalis-batch --duplex, --backs, --backs-turn, --steps, --page-numbers and
// the labelled preview: how both sides of the sheets get printed, the steps
// the user is told, and the text drawn into the pictures.

#include "BatchProcess.h"
#include "codecs/ByteSink.h"
#include "codecs/png/PngWrite.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PdfReading.h"
#include "raster/Raster.h"
#include "run/JoinRun.h"
#include "text/TextDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchResult;
using batchtest::ErrorLine;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::FileBytes;
using fixtures::ScratchFolder;

// Drives vornalis-batch through RunBatch for two-sided printing, printed steps and drawn text,
// checking the written PDFs page by page and the spread pictures pixel by pixel. Small helpers
// build argument lists, spread names such as 1a or 2b, and comma-separated listings that match the
// steps text. ExpectSpreadPages ties each PDF page's label, rotation and image data to its spread
// file. DarkInMiddle and DigitsAlone let a dummy booklet's page number be compared exactly with
// the same digits drawn by DrawTextCentred on a blank page. Environment settings that point
// fontconfig at an empty configuration stand for a machine without fonts.
Arguments With(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Makes one name per sheet, pageCount / 4 of them, ending in b for the backs and a for the fronts;
// 12 pages give 1a, 2a, 3a. A remainder of fewer than four pages adds no name.
Names SpreadNames(std::size_t pageCount, bool backs) {
    Names names;
    for (std::size_t sheet = 1; sheet <= pageCount / 4; ++sheet) {
        names.push_back(std::to_string(sheet) + (backs ? "b" : "a"));
    }
    return names;
}

// Takes the names by value and returns them in reverse order.
Names Reversed(Names names) {
    return {names.rbegin(), names.rend()};
}

// Joins the names with ", " as the steps text lists them; an empty list gives an empty string.
std::string Listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) {
        // The separator goes only before the second and later names.
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Each page of the PDF by its label, turned or not, and holding its spread file's image data.
void ExpectSpreadPages(const fs::path& pdf, const fs::path& spreads, const Names& labels, bool turned) {
    SCOPED_TRACE(pdf.filename().string());
    const fixtures::PdfView view = fixtures::ReadPdf(pdf);
    EXPECT_FALSE(view.warnings);
    ASSERT_EQ(view.pages.size(), labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const fixtures::PdfPageView& page = view.pages[k];
        EXPECT_EQ(page.label, labels[k]);
        // A page must be rotated by 180 when turned is set and by 0 otherwise.
        EXPECT_EQ(page.rotation, turned ? 180 : 0) << labels[k];
        ASSERT_EQ(page.images.size(), 1u);
        // PngImageData pulls the IDAT data out of the spread file, and the PDF page's image must
        // hold exactly that.
        EXPECT_EQ(page.images[0].rawData, fixtures::PngImageData(FileBytes(spreads / (labels[k] + ".png"))))
            << labels[k];
    }
}

// The done-when shape: the fronts in one PDF, the backs in another in the
// order asked for, each page turned when asked; the spread files as a run
// without these options writes them; the steps after the closing message.
TEST(BatchDuplex, ManualWritesTheFrontsAndTheBacksPdfs) {
    // reverse says whether the backs PDF lists the sheets from last to first, and turned whether
    // its pages are rotated by 180.
    struct Case {
        Arguments options;
        bool reverse;
        bool turned;
    };
    // Without --backs the backs come reversed. --backs=same keeps sheet order, --backs-turn turns
    // the pages, and the order in which these options are given does not matter.
    const Case cases[] = {
        {{}, true, false},
        {{"--backs=same"}, false, false},
        {{"--backs", "reverse", "--backs-turn"}, true, true},
        {{"--backs-turn", "--backs=same"}, false, true},
    };
    for (const std::size_t pageCount : {8u, 12u, 16u}) {
        ScratchFolder source, reference;
        fixtures::WriteBooklet(source.path(), pageCount);
        // A plain run into reference gives the spread files that the duplex run must match byte
        // for byte.
        ASSERT_EQ(RunBatch({"-q", source.text(), reference.text()}).exitCode, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(pageCount) + " pages " + Lines(c.options));
            ScratchFolder destination, printing;
            const fs::path pdf = printing.path() / "test.pdf";
            // --pdf test.pdf also produces the backs file test-backs.pdf beside it.
            const BatchResult result = RunBatch(With({"-q", "--duplex=manual", "--pdf", pdf.string()},
                                                     With(c.options, {source.text(), destination.text()})));
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(fixtures::FolderContent(printing.path()), (Names{"test-backs.pdf", "test.pdf"}));
            const Names fronts = SpreadNames(pageCount, false);
            const Names backs =
                c.reverse ? Reversed(SpreadNames(pageCount, true)) : SpreadNames(pageCount, true);
            ExpectSpreadPages(pdf, destination.path(), fronts, false);
            ExpectSpreadPages(printing.path() / "test-backs.pdf", destination.path(), backs, c.turned);

            const Names spreads = fixtures::FolderContent(reference.path());
            ASSERT_EQ(fixtures::FolderContent(destination.path()), spreads);
            for (const std::string& spread : spreads) {
                EXPECT_EQ(FileBytes(destination.path() / spread), FileBytes(reference.path() / spread))
                    << spread;
            }

            // The steps follow the done text after a blank line and start with the page and sheet
            // counts; 16 pages give "16 pages on 4 sheets of paper".
            const std::string opening = std::string(kRunDoneText) + "\n\n" + std::to_string(pageCount) +
                                        " pages on " + std::to_string(pageCount / 4) + " sheets of paper";
            EXPECT_EQ(result.out.rfind(opening, 0), 0u) << result.out;
            // Steps 1 and 5 name the fronts PDF and the backs PDF, each with its spreads listed in
            // printing order.
            EXPECT_NE(result.out.find("\n1. Print " + pdf.string() + " (the fronts " + Listed(fronts) + ")"),
                      std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("\n5. Print " + (printing.path() / "test-backs.pdf").string() +
                                      " (the backs " + Listed(backs) + ")"),
                      std::string::npos)
                << result.out;
        }
    }
}

TEST(BatchDuplex, BacksPdfNameTakesBacksBeforeTheExtensionOrAtTheEnd) {
    ScratchFolder source, destination, printing;
    fixtures::WriteBooklet(source.path(), 4);
    const struct {
        std::string pdf;
        std::string backs;
    } cases[] = {
        {"book.pdf", "book-backs.pdf"}, {"book", "book-backs"}, {"my.book.PDF", "my.book-backs.PDF"}};
    for (const auto& c : cases) {
        // All three runs share one DEST, so each run writes the same spreads again.
        const BatchResult result =
            RunBatch({"-q", "--duplex=manual", "--pdf", (printing.path() / c.pdf).string(), source.text(),
                      destination.text()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(printing.path() / c.backs)) << c.pdf;
    }
}

// Without a PDF the steps name the spread files, the backs in the order asked
// for and turned by the print dialogue when asked.
TEST(BatchDuplex, ManualWithoutPdfPrintsTheStepsForTheSpreadFiles) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 12);
    // 12 pages make three sheets; --prefix=s puts s before each spread name, and --format=JPG
    // gives the .jpg extension.
    const BatchResult result = RunBatch({"-q", "--duplex=manual", "--backs-turn", "--format=JPG",
                                         "--prefix=s", source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{"s1a.jpg", "s1b.jpg", "s2a.jpg", "s2b.jpg", "s3a.jpg", "s3b.jpg"}));
    EXPECT_NE(result.out.find("\n1. Print the fronts s1a.jpg, s2a.jpg, s3a.jpg in this order on one side"),
              std::string::npos)
        << result.out;
    // The backs are listed from the last sheet to the first by default, and --backs-turn adds the
    // 180 degree turn to the step's text.
    EXPECT_NE(
        result.out.find("\n5. Print the backs s3b.jpg, s2b.jpg, s1b.jpg in this order on the blank sides, "
                        "each page turned by 180 degrees"),
        std::string::npos)
        << result.out;
}

// --duplex=long is --rotate-back; --duplex=short is the run without either.
TEST(BatchDuplex, LongTurnsTheBacksAsRotateBackAndShortIsTheDefault) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    // Runs SOURCE with the options into a fresh DEST and returns the bytes of every spread file,
    // in the listing order.
    const auto spreadsOf = [&](const Arguments& options) {
        ScratchFolder destination;
        EXPECT_EQ(RunBatch(With(With({"-q"}, options), {source.text(), destination.text()})).exitCode, 0);
        std::vector<std::vector<std::uint8_t>> files;
        for (const std::string& name : fixtures::FolderContent(destination.path())) {
            files.push_back(FileBytes(destination.path() / name));
        }
        return files;
    };
    const auto plain = spreadsOf({});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(spreadsOf({"--duplex=short"}), plain);
    const auto turned = spreadsOf({"--rotate-back"});
    EXPECT_EQ(spreadsOf({"--duplex", "long"}), turned);
    // The first file, a front, is the same either way, while the second, a back, differs.
    EXPECT_EQ(turned[0], plain[0]);
    EXPECT_NE(turned[1], plain[1]);
    // The last of them counts.
    EXPECT_EQ(spreadsOf({"--rotate-back", "--duplex=short"}), plain);
}

// --steps tells and writes nothing: no spread, no PDF.
TEST(BatchSteps, PrintsTheStepsForTheOptionsAndWritesNothing) {
    ScratchFolder source, printing;
    // Six pages, which --pad=end brings to 8, on two sheets.
    fixtures::WriteBooklet(source.path(), 6);
    const fs::path pdf = printing.path() / "booklet.pdf";
    const BatchResult result =
        RunBatch({"--steps", "--pad=end", "--binding=left", "--pdf", pdf.string(), source.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    // The PDF's folder stays empty.
    EXPECT_TRUE(fixtures::FolderContent(printing.path()).empty());
    EXPECT_EQ(result.out.rfind("8 pages on 2 sheets of paper, printed on both sides:\n"
                               "1. Print " +
                                   pdf.string() + " on both sides of the paper, flipping on the short edge",
                               0),
              0u)
        << result.out;
    // The nesting step places each later sheet inside the one before it.
    EXPECT_NE(
        result.out.find("\n2. Keep the sheets in the order printed and nest them, a sides out: sheet 2 (2a, "
                        "2b) inside sheet 1 (1a, 1b)."),
        std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find("\n3. Fold the stack in the middle, 1a outside, and staple it twice along the fold"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("left of the cover (left binding).\n"), std::string::npos) << result.out;

    // --duplex=long changes only the edge named in the first step.
    const BatchResult long_ = RunBatch({"--steps", "--pad=end", "--duplex=long", source.text()});
    EXPECT_NE(long_.out.find("flipping on the long edge"), std::string::npos) << long_.out;

    // A page count the run would refuse is refused here too.
    const BatchResult unpadded = RunBatch({"--steps", source.text()});
    // Six pages without --pad are refused with exit status 2 and the same message a run would
    // give.
    EXPECT_EQ(unpadded.exitCode, 2);
    EXPECT_TRUE(unpadded.out.empty());
    EXPECT_EQ(unpadded.err, Lines({ErrorLine(kNotMultipleOfFourText)}));
}

// A machine without the font refuses, before the run, every run that draws
// text, and names the package to install; a run that draws none goes ahead.
TEST(BatchText, NoFontIsACleanFailureBeforeTheRun) {
    ScratchFolder source, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    // A fontconfig file with an empty fontconfig element names no font folders, and the cache
    // folder points into scratch.
    fixtures::WriteBytes(scratch.path() / "fonts.conf",
                         "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    // These are environment settings for the child process. The last BatchCall field, the working
    // folder, is set to scratch.
    const std::vector<std::string> noFonts{"FONTCONFIG_FILE=" + (scratch.path() / "fonts.conf").string(),
                                           "XDG_CACHE_HOME=" + scratch.text()};
    // Both --page-numbers and --preview draw text, so each must be refused with exit status 2, no
    // output on stdout and nothing written to DEST.
    for (const Arguments& drawing : {Arguments{"--page-numbers"}, Arguments{"--preview", "preview.png"}}) {
        SCOPED_TRACE(Lines(drawing));
        ScratchFolder destination;
        const BatchResult result = RunBatch(batchtest::BatchCall{
            With(With({"-q"}, drawing), {source.text(), destination.text()}), {}, noFonts, scratch.text()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find("install the Debian package fonts-ipafont-gothic"), std::string::npos)
            << result.err;
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
    // --duplex-test draws labels too. Its relative t.pdf would land in the working folder,
    // scratch, so the check looks for it there.
    const BatchResult test =
        RunBatch(batchtest::BatchCall{{"--duplex-test=t.pdf"}, {}, noFonts, scratch.text()});
    EXPECT_EQ(test.exitCode, 2);
    EXPECT_NE(test.err.find("fonts-ipafont-gothic"), std::string::npos) << test.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "t.pdf"));
    ScratchFolder destination;
    // A run that draws no text succeeds under the same settings.
    const BatchResult plain = RunBatch(
        batchtest::BatchCall{{"-q", source.text(), destination.text()}, {}, noFonts, scratch.text()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
}

// Page numbers are sized at the booklet's resolution, which pages without one
// leave at 300 dpi, as a warning says: 33 pixels to the em.
TEST(BatchText, PageNumbersWithoutAResolutionAreMadeAt300Dpi) {
    ScratchFolder source, numbered;
    for (int k = 0; k < 4; ++k) {
        Raster page;
        // A white 24-bit page of 200 x 300 pixels. The warning expected below shows that these PNG
        // pages record no resolution.
        page.Reset(200, 300, 24);
        std::fill(page.pixels.begin(), page.pixels.end(), std::uint8_t{255});
        VectorSink sink;
        EncodePng(page, sink);
        fixtures::WriteBytes(source.path() / ("p" + std::to_string(k) + ".png"),
                             std::string(sink.bytes.begin(), sink.bytes.end()));
    }
    const BatchResult result = RunBatch({"--page-numbers", source.text(), numbered.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.rfind("vornalis-batch: warning: the first page, p0.png, records no resolution; the "
                               "booklet is made at 300 dpi\n",
                               0),
              0u)
        << result.err;
    // The number of page 1 stands on a baseline one em (33 pixels) above the
    // bottom, its advance ending one em before the fold, and is most of an em high.
    const fixtures::RgbImage spread = fixtures::ReadPng(numbered.path() / "1a.png");
    int highest = spread.height;
    int lowest = -1;
    int rightmost = -1;
    for (int y = 0; y < spread.height; ++y) {
        // Only columns below 200, the left page of the spread, are searched.
        for (int x = 0; x < 200; ++x) {
            // Any pixel that is not white counts as ink; highest and lowest track its rows and
            // rightmost its column.
            if (spread.At(x, y) != Rgb{255, 255, 255}) {
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    // The lowest inked row must lie from 263 to 267, that is, on or just above the baseline at 300
    // - 33.
    EXPECT_LE(lowest, 300 - 33);
    EXPECT_GE(lowest, 300 - 33 - 4);
    // The rightmost ink must lie from 155 to 167: no further right than the advance's end at 200 -
    // 33, and at most 12 pixels short of it.
    EXPECT_LE(rightmost, 200 - 33);
    EXPECT_GE(rightmost, 200 - 33 - 12);
    // The ink spans at least 20 rows.
    EXPECT_GE(lowest - highest, 20);
}

// The dark pixels (below mid-grey) of the page area [left, left + width)
// inside its middle half, as a box.
struct DarkBox {
    // left and top start huge and right and bottom start at -1, so the first dark pixel found
    // replaces all four, and a box with no dark pixel keeps right below left.
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
};

// Scans rows from height / 4 up to, but not including, height * 3 / 4, over columns [left, left +
// width). A pixel counts as dark when its red channel is below 128, and the box grows to take in
// each dark pixel.
DarkBox DarkInMiddle(const fixtures::RgbImage& image, int left, int width) {
    DarkBox box;
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y) {
        for (int x = left; x < left + width; ++x) {
            if (image.At(x, y).red < 128) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

// The dummy page's number drawn alone on a white page of its size, at the
// size the dummy booklet gives it, seen through the same dark-pixel box.
std::vector<Rgb> DigitsAlone(const std::string& digits, int width, int height, DarkBox& box) {
    Raster alone;
    alone.Reset(width, height, 24);
    std::fill(alone.pixels.begin(), alone.pixels.end(), std::uint8_t{255});
    // The text size is a third of the shorter side, with the digits centred on the page's middle;
    // for 877 x 1240 the size is 877 / 3 = 292.
    DrawTextCentred(alone, width / 2, height / 2, digits, std::min(width, height) / 3, Rgb{0, 0, 0});
    VectorSink sink;
    // The raster goes through a PNG file and ReadPng, the same path the spread's pixels take, so
    // both sides of the comparison are read the same way.
    EncodePng(alone, sink);
    ScratchFolder scratch;
    fixtures::WriteBytes(scratch.path() / "alone.png", std::string(sink.bytes.begin(), sink.bytes.end()));
    const fixtures::RgbImage image = fixtures::ReadPng(scratch.path() / "alone.png");
    // The box is handed back through the parameter, and the pixels inside it are returned row by
    // row.
    box = DarkInMiddle(image, 0, width);
    std::vector<Rgb> pixels;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            pixels.push_back(image.At(x, y));
        }
    }
    return pixels;
}

// The done-when run: a dummy booklet of 16 A5 pages on A4 sheets, printed by
// hand: the fronts and the backs in reverse order, the steps, the preview
// labelled; every page's middle holds its number and nothing else.
TEST(BatchDummy, SixteenPagesOnA4PrintedByHand) {
    ScratchFolder destination, printing;
    const fs::path pdf = printing.path() / "test.pdf";
    const fs::path preview = printing.path() / "preview.png";
    // --dummy=16 makes its own pages, so only DEST is given.
    const BatchResult result = RunBatch({"-q", "--dummy=16", "--paper=A4", "--duplex=manual", "--pdf",
                                         pdf.string(), "--preview", preview.string(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind(std::string(kRunDoneText) + "\n\n16 pages on 4 sheets of paper", 0), 0u)
        << result.out;
    // The fronts come in sheet order and the backs from the last sheet, unrotated because
    // --backs-turn is absent.
    ExpectSpreadPages(pdf, destination.path(), {"1a", "2a", "3a", "4a"}, false);
    ExpectSpreadPages(printing.path() / "test-backs.pdf", destination.path(), {"4b", "3b", "2b", "1b"},
                      false);
    // A5 pages at 150 dpi: 877 x 1240, so the PDF's pages are A4 landscape.
    const fixtures::PdfView view = fixtures::ReadPdf(pdf);
    ASSERT_EQ(view.pages.size(), 4u);
    EXPECT_EQ(view.title, "Dummy booklet");
    // Two 877-pixel pages at 150 dpi give 2 * 877 * 72 / 150 = 841.92 points wide, and 1240 pixels
    // give 1240 * 72 / 150 = 595.2 points high.
    EXPECT_NEAR(view.pages[0].width, 2 * 877 * 72 / 150.0, 1e-6);
    EXPECT_NEAR(view.pages[0].height, 1240 * 72 / 150.0, 1e-6);

    // Right binding: spread i holds page i + 1 and page 16 - i, the even ones page i + 1 on the left.
    for (std::size_t i = 0; i < 8; ++i) {
        // i = 0 gives 1a, 1 gives 1b, 2 gives 2a, and so on up to 4b.
        const std::string name = std::to_string(i / 2 + 1) + (i % 2 == 0 ? "a" : "b");
        SCOPED_TRACE(name);
        const fixtures::RgbImage spread = fixtures::ReadPng(destination.path() / (name + ".png"));
        ASSERT_EQ(spread.width, 2 * 877);
        ASSERT_EQ(spread.height, 1240);
        const std::size_t first = i + 1, partner = 16 - i;
        // For i = 0 (1a), first is 1 and partner is 16, so 1 is on the left and 16 on the right.
        // For i = 1 (1b), first is 2 and partner is 15, so 15 is on the left and 2 on the right.
        const std::size_t numbers[2] = {i % 2 == 0 ? first : partner, i % 2 == 0 ? partner : first};
        for (int side = 0; side < 2; ++side) {
            const std::string digits = std::to_string(numbers[side]);
            // The box is found within this side's 877 columns, then checked against the digits
            // drawn alone for size, for position within the side, and pixel by pixel.
            const DarkBox box = DarkInMiddle(spread, side * 877, 877);
            DarkBox aloneBox;
            const std::vector<Rgb> alone = DigitsAlone(digits, 877, 1240, aloneBox);
            ASSERT_EQ(box.right - box.left, aloneBox.right - aloneBox.left) << digits;
            ASSERT_EQ(box.bottom - box.top, aloneBox.bottom - aloneBox.top) << digits;
            EXPECT_EQ(box.left - side * 877, aloneBox.left) << digits;
            EXPECT_EQ(box.top, aloneBox.top) << digits;
            std::vector<Rgb> seen;
            for (int y = box.top; y <= box.bottom; ++y) {
                for (int x = box.left; x <= box.right; ++x) {
                    seen.push_back(spread.At(x, y));
                }
            }
            EXPECT_EQ(seen, alone) << digits;
            // The label, small and grey, near the foot.
            bool labelled = false;
            // Searches the rows from 4 * 31 to 31 above the foot, 1116 up to 1208, for any pixel
            // that is not white.
            for (int y = 1240 - 4 * 31; y < 1240 - 31 && !labelled; ++y) {
                for (int x = side * 877; x < (side + 1) * 877 && !labelled; ++x) {
                    labelled = spread.At(x, y) != Rgb{255, 255, 255};
                }
            }
            EXPECT_TRUE(labelled) << digits;
        }
    }
    const fixtures::RgbImage sheet = fixtures::ReadPng(preview);
    EXPECT_EQ(sheet.height, 8 + 4 * 248);
}

// Blanks that --pad adds stay white; --dpi sizes the pages; a SOURCE is refused.
TEST(BatchDummy, PaddingStaysWhiteAndDpiSizesThePages) {
    ScratchFolder destination;
    const BatchResult result =
        RunBatch({"-q", "--dummy", "6", "--pad=end", "--paper=A3", "--dpi=100", destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fixtures::RgbImage spread = fixtures::ReadPng(destination.path() / "1a.png");
    ASSERT_EQ(spread.width, 2 * 827);
    ASSERT_EQ(spread.height, 1169);
    // Page 8, on the right of 1a, is a blank.
    for (int y = 0; y < spread.height; y += 7) {
        for (int x = 827; x < spread.width; x += 7) {
            ASSERT_EQ(spread.At(x, y), (Rgb{255, 255, 255})) << x << "," << y;
        }
    }
    // The left page, page 1, has dark pixels in its middle: its number.
    EXPECT_EQ(DarkInMiddle(spread, 0, 827).right > 0, true);

    // --steps with --dummy takes no folder and lists the spread file names.
    const BatchResult steps = RunBatch({"--steps", "--dummy=8"});
    EXPECT_EQ(steps.exitCode, 0) << steps.err;
    EXPECT_EQ(
        steps.out.rfind("8 pages on 2 sheets of paper, printed on both sides:\n1. Print 1a.png, 1b.png, "
                        "2a.png, 2b.png in this order",
                        0),
        0u)
        << steps.out;
}

TEST(BatchDummy, BadUsageIsRefused) {
    struct Case {
        Arguments arguments;
        std::string problem;
    };
    // Each case must exit with status 2, and stderr must start with "vornalis-batch: " followed by
    // the problem. The page count must be a whole number from 1 to 10000.
    const Case cases[] = {
        {{"--dummy=0", "d"}, "--dummy takes a whole number of pages from 1 to 10000, not 0"},
        {{"--dummy=8p", "d"}, "--dummy takes a whole number of pages from 1 to 10000, not 8p"},
        {{"--dummy=10001", "d"}, "--dummy takes a whole number of pages from 1 to 10000, not 10001"},
        {{"--dummy=8", "s", "d"}, "--dummy takes no SOURCE, only DEST"},
        {{"--dummy=8"}, "--dummy takes no SOURCE, only DEST"},
        {{"--dummy=8", "--steps", "d"}, "--steps with --dummy takes no folder"},
        {{"--dummy=8", "--list", "s"}, "--dummy does not go with --list"},
        {{"--dummy=8", "--dpi=page", "d"},
         "--dpi=page does not go with --dummy: its pages record no resolution"},
        {{"--duplex-test=t.pdf", "d"}, "--duplex-test takes no folders"},
        {{"--duplex-test=t.pdf", "--gutter=3"}, "--gutter does not go with --duplex-test"},
        {{"--duplex-test=t.pdf", "--list"}, "--list does not go with --duplex-test"},
        {{"--duplex-test="}, "--duplex-test needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Lines(c.arguments));
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("vornalis-batch: " + c.problem + "\n", 0), 0u) << result.err;
    }
}

// Two pages of the sheet, landscape, each its picture at 150 dpi, labelled 1 and 2.
TEST(BatchDuplexTest, WritesTwoPagesOnThePaperGiven) {
    struct Case {
        Arguments paper;
        double width;
        double height;
        long long pixelWidth;
    };
    // A4 landscape is 297 / 25.4 * 72, about 841.9 points, by about 595.3, and 297 mm at 150 dpi
    // are 1754 pixels. Letter landscape is 11 x 8.5 inches, 1650 pixels wide.
    const Case cases[] = {
        {{}, 297 / 25.4 * 72, 210 / 25.4 * 72, 1754},
        {{"--paper=letter"}, 11 * 72.0, 8.5 * 72, 1650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Lines(c.paper));
        ScratchFolder printing;
        const fs::path test = printing.path() / "duplex.pdf";
        // Without --paper the test file is made on A4.
        const BatchResult result = RunBatch(With({"--duplex-test", test.string()}, c.paper));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The test file is written with nothing on stdout.
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(fixtures::FolderContent(printing.path()), Names{"duplex.pdf"});
        const fixtures::PdfView view = fixtures::ReadPdf(test);
        EXPECT_FALSE(view.warnings);
        ASSERT_EQ(view.pages.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(view.pages[k].label, std::to_string(k + 1));
            EXPECT_NEAR(view.pages[k].width, c.width, 0.5);
            EXPECT_NEAR(view.pages[k].height, c.height, 0.5);
            ASSERT_EQ(view.pages[k].images.size(), 1u);
            EXPECT_EQ(view.pages[k].images[0].width, c.pixelWidth);
            // Each page's decoded picture must differ from the other's, so the two sides can be
            // told apart.
            EXPECT_NE(view.pages[k].images[0].decodedData, view.pages[1 - k].images[0].decodedData);
        }
    }
}

} // namespace
} // namespace vornalis
