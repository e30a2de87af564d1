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

Arguments With(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

Names SpreadNames(std::size_t pageCount, bool backs) {
    Names names;
    for (std::size_t sheet = 1; sheet <= pageCount / 4; ++sheet) {
        names.push_back(std::to_string(sheet) + (backs ? "b" : "a"));
    }
    return names;
}

Names Reversed(Names names) {
    return {names.rbegin(), names.rend()};
}

std::string Listed(const Names& names) {
    std::string text;
    for (const std::string& name : names) {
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
        EXPECT_EQ(page.rotation, turned ? 180 : 0) << labels[k];
        ASSERT_EQ(page.images.size(), 1u);
        EXPECT_EQ(page.images[0].rawData, fixtures::PngImageData(FileBytes(spreads / (labels[k] + ".png"))))
            << labels[k];
    }
}

// The done-when shape: the fronts in one PDF, the backs in another in the
// order asked for, each page turned when asked; the spread files as a run
// without these options writes them; the steps after the closing message.
TEST(BatchDuplex, ManualWritesTheFrontsAndTheBacksPdfs) {
    struct Case {
        Arguments options;
        bool reverse;
        bool turned;
    };
    const Case cases[] = {
        {{}, true, false},
        {{"--backs=same"}, false, false},
        {{"--backs", "reverse", "--backs-turn"}, true, true},
        {{"--backs-turn", "--backs=same"}, false, true},
    };
    for (const std::size_t pageCount : {8u, 12u, 16u}) {
        ScratchFolder source, reference;
        fixtures::WriteBooklet(source.path(), pageCount);
        ASSERT_EQ(RunBatch({"-q", source.text(), reference.text()}).exitCode, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(pageCount) + " pages " + Lines(c.options));
            ScratchFolder destination, printing;
            const fs::path pdf = printing.path() / "test.pdf";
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

            const std::string opening = std::string(kRunDoneText) + "\n\n" + std::to_string(pageCount) +
                                        " pages on " + std::to_string(pageCount / 4) + " sheets of paper";
            EXPECT_EQ(result.out.rfind(opening, 0), 0u) << result.out;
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
    const BatchResult result = RunBatch({"-q", "--duplex=manual", "--backs-turn", "--format=JPG",
                                         "--prefix=s", source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{"s1a.jpg", "s1b.jpg", "s2a.jpg", "s2b.jpg", "s3a.jpg", "s3b.jpg"}));
    EXPECT_NE(result.out.find("\n1. Print the fronts s1a.jpg, s2a.jpg, s3a.jpg in this order on one side"),
              std::string::npos)
        << result.out;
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
    EXPECT_EQ(turned[0], plain[0]);
    EXPECT_NE(turned[1], plain[1]);
    // The last of them counts.
    EXPECT_EQ(spreadsOf({"--rotate-back", "--duplex=short"}), plain);
}

// --steps tells and writes nothing: no spread, no PDF.
TEST(BatchSteps, PrintsTheStepsForTheOptionsAndWritesNothing) {
    ScratchFolder source, printing;
    fixtures::WriteBooklet(source.path(), 6);
    const fs::path pdf = printing.path() / "booklet.pdf";
    const BatchResult result =
        RunBatch({"--steps", "--pad=end", "--binding=left", "--pdf", pdf.string(), source.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_TRUE(fixtures::FolderContent(printing.path()).empty());
    EXPECT_EQ(result.out.rfind("8 pages on 2 sheets of paper, printed on both sides:\n"
                               "1. Print " +
                                   pdf.string() + " on both sides of the paper, flipping on the short edge",
                               0),
              0u)
        << result.out;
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

    const BatchResult long_ = RunBatch({"--steps", "--pad=end", "--duplex=long", source.text()});
    EXPECT_NE(long_.out.find("flipping on the long edge"), std::string::npos) << long_.out;

    // A page count the run would refuse is refused here too.
    const BatchResult unpadded = RunBatch({"--steps", source.text()});
    EXPECT_EQ(unpadded.exitCode, 2);
    EXPECT_TRUE(unpadded.out.empty());
    EXPECT_EQ(unpadded.err, Lines({ErrorLine(kNotMultipleOfFourText)}));
}

// A machine without the font refuses, before the run, every run that draws
// text, and names the package to install; a run that draws none goes ahead.
TEST(BatchText, NoFontIsACleanFailureBeforeTheRun) {
    ScratchFolder source, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(scratch.path() / "fonts.conf",
                         "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const std::vector<std::string> noFonts{"FONTCONFIG_FILE=" + (scratch.path() / "fonts.conf").string(),
                                           "XDG_CACHE_HOME=" + scratch.text()};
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
    ScratchFolder destination;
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
        for (int x = 0; x < 200; ++x) {
            if (spread.At(x, y) != Rgb{255, 255, 255}) {
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_LE(lowest, 300 - 33);
    EXPECT_GE(lowest, 300 - 33 - 4);
    EXPECT_LE(rightmost, 200 - 33);
    EXPECT_GE(rightmost, 200 - 33 - 12);
    EXPECT_GE(lowest - highest, 20);
}

} // namespace
} // namespace vornalis
