// vornalis-batch --pdf and --dpi: the booklet PDF made of the spread files as
// they were written, and the resolution the spread files record.

#include "BatchProcess.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngWrite.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PdfReading.h"
#include "fixtures/PngFixtures.h"
#include "raster/ByteOrder.h"
#include "run/JoinRun.h"
#include "write/SpreadWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchCall;
using batchtest::BatchResult;
using batchtest::ErrorLine;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using Bytes = std::vector<std::uint8_t>;
using fixtures::FileBytes;
using fixtures::ScratchFolder;

// Runs vornalis-batch through RunBatch on scratch folders of fixture pages and checks the --pdf
// booklet and the resolution the spread files record. ResolutionFields reads the density straight
// from each written spread's header, using its format's fixed layout. fixtures::ReadPdf parses the
// PDF so that page sizes, labels, title and embedded image data can be compared with the spread
// files on disk. HasTool gates the checks made by the external programs qpdf and pdftoppm; when
// either is absent the test ends skipped, after all its other expectations have run. The constant
// is the exact warning expected when the first page records no resolution.
constexpr const char* kFallbackWarning =
    "vornalis-batch: warning: the first page, p00.bmp, records no resolution; the PDF is made at 300 dpi\n";

// Asks the shell's command -v for the tool with all output discarded; a zero exit status means the
// tool was found on the PATH.
bool HasTool(const std::string& tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Copies the bytes into a std::string because fixtures::WriteBytes is given text.
void WriteFile(const fs::path& file, const Bytes& bytes) {
    fixtures::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
}

// The resolution fields of a spread file as "unit x y" (JFIF), "x y 1"
// (pHYs) or "x y" (BMP); empty for a PNG file without pHYs.
std::string ResolutionFields(const fs::path& spread) {
    const Bytes file = FileBytes(spread);
    const std::string extension = spread.extension().string();
    if (extension == ".png") {
        // FindChunk gives the offset of a chunk's length field. The type follows at +4 and the
        // data at +8: x and y pixels per unit as big-endian 32-bit values, then the one-byte unit.
        const std::size_t at = fixtures::FindChunk(file, "pHYs");
        const std::size_t firstImageData = fixtures::FindChunk(file, "IDAT");
        if (at == std::string::npos) {
            return {};
        }
        // A pHYs chunk spans 12 bytes of length, type and CRC plus 9 bytes of data, so the first
        // IDAT must begin 21 bytes after pHYs begins.
        EXPECT_EQ(at + 12 + 9, firstImageData) << "pHYs comes just before the first IDAT";
        return std::to_string(LoadBigEndian32(&file.at(at + 8))) + ' ' +
               std::to_string(LoadBigEndian32(&file.at(at + 12))) + ' ' + std::to_string(file.at(at + 16));
    }
    // Reads the JFIF APP0 fields at their fixed offsets: byte 13 is the density unit (0 for an
    // aspect ratio only, 1 for dots per inch), and bytes 14 to 17 hold the big-endian x and y
    // densities.
    if (extension == ".jpg") {
        return std::to_string(file.at(13)) + ' ' + std::to_string(file.at(14) * 256 + file.at(15)) + ' ' +
               std::to_string(file.at(16) * 256 + file.at(17));
    }
    // Any other extension is read as BMP, whose info header holds the horizontal and vertical
    // pixels per metre as little-endian values at offsets 38 and 42.
    return std::to_string(LoadLittleEndian32(&file.at(38))) + ' ' +
           std::to_string(LoadLittleEndian32(&file.at(42)));
}

// The done-when run: four A4 pages at 300 dpi joined as JPEG, and the PDF of
// them, pages 1190.4 x 841.92 points holding the spread files' own bytes.
TEST(BatchPdf, JpegBookletOfA4PagesAt300Dpi) {
    ScratchFolder source, destination, scratch;
    // Writes four pages of 2480 x 3508 pixels at 300 dpi, which is A4 portrait. Joined in pairs
    // they make two spreads of 4960 x 3508.
    fixtures::WriteSolidPages(source.path(), ".jpg", 4, 2480, 3508, 300);
    const std::string pdf = (scratch.path() / "booklet.pdf").string();
    const BatchResult result = RunBatch({"--format", "JPG", "--pdf", pdf, source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Four pages fold onto one sheet, so the progress lines count two spreads, 1a and 1b.
    EXPECT_EQ(result.err, Lines({"[1/2] 1a", "[2/2] 1b"}));
    EXPECT_EQ(result.out, Lines({kRunDoneText}));
    // The PDF is the only file written to its folder.
    EXPECT_EQ(fixtures::FolderContent(scratch.path()), Names{"booklet.pdf"});

    const fixtures::PdfView view = fixtures::ReadPdf(pdf);
    EXPECT_FALSE(view.warnings);
    EXPECT_EQ(view.title, source.path().filename().string());
    ASSERT_EQ(view.pages.size(), 2u);
    const char* names[] = {"1a", "1b"};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& page = view.pages[i];
        EXPECT_EQ(page.label, names[i]);
        // 4960 pixels at 300 dpi are 4960 * 72 / 300 = 1190.4 points wide, and 3508 pixels give
        // 841.92 points high.
        EXPECT_NEAR(page.width, 1190.4, 1e-6);
        EXPECT_NEAR(page.height, 841.92, 1e-6);
        ASSERT_EQ(page.images.size(), 1u);
        EXPECT_EQ(page.images[0].width, 4960);
        EXPECT_EQ(page.images[0].height, 3508);
        // DCTDecode shows the JPEG stream is embedded as it is, and rawData must equal the spread
        // file byte for byte.
        EXPECT_EQ(page.images[0].filter, "/DCTDecode");
        EXPECT_EQ(page.images[0].rawData, FileBytes(destination.path() / (std::string(names[i]) + ".jpg")));
    }
    // Without --dpi the spread files keep their layout: no density, aspect 1:1.
    EXPECT_EQ(ResolutionFields(destination.path() / "1a.jpg"), "0 1 1");
    // The skip comes last, so every expectation above has already been checked.
    if (!HasTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed: the file's check by the qpdf program was skipped";
    }
    // qpdf --check exits with status 0 only when it reports no errors in the file.
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' > /dev/null").c_str()), 0);
}

// What --dpi makes each spread file record, and the resolution the PDF takes:
// --dpi N, the first page's own (with --dpi page or without --dpi), else 300.
TEST(BatchPdf, ResolutionOfTheSpreadFilesAndOfThePdf) {
    // Each case gives the source pages' format and recorded resolution, the extra options, the
    // spread format, the expected ResolutionFields text and the expected width of the first PDF
    // page.
    struct Case {
        const char* what;
        const char* pageExtension;
        DotsPerInch pageResolution;
        Arguments options;
        const char* spreadExtension;
        std::string fields;
        double pageWidth; // points, of spread 1a (two pages of 24 pixels)
    };
    // Pixels per metre are dpi / 0.0254, rounded: 600 gives 23622, 72 gives 2835 and 96 gives
    // 3780. Spread 1a is 48 pixels wide, so at 600 dpi it is 48 * 72 / 600 = 5.76 points, and at
    // 72 dpi it is 48 points. In the last case the PNG spreads carry no pHYs, yet the PDF still
    // takes the page's 150 dpi.
    const Case cases[] = {
        {"--dpi 600 into PNG", ".png", 300, {"--dpi", "600"}, ".png", "23622 23622 1", 48 * 72 / 600.0},
        {"--dpi 600 into JPG",
         ".png",
         300,
         {"--dpi", "600", "--format", "JPG"},
         ".jpg",
         "1 600 600",
         48 * 72 / 600.0},
        {"--dpi 600 into BMP",
         ".png",
         300,
         {"--dpi=600", "--format=BMP"},
         ".bmp",
         "23622 23622",
         48 * 72 / 600.0},
        {"--dpi page of a PNG page", ".png", 72, {"--dpi", "page"}, ".png", "2835 2835 1", 48.0},
        {"--dpi page of a JPEG page",
         ".jpg",
         96,
         {"--dpi", "page", "--format", "BMP"},
         ".bmp",
         "3780 3780",
         48 * 72 / 96.0},
        {"--dpi page of a BMP page",
         ".bmp",
         1200,
         {"--dpi", "page", "--format", "JPG"},
         ".jpg",
         "1 1200 1200",
         48 * 72 / 1200.0},
        {"no --dpi: the page's own for the PDF only", ".bmp", 150, {}, ".png", "", 48 * 72 / 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder source, destination, scratch;
        // Four pages of 24 x 10 pixels, each in the case's format and recording the case's
        // resolution.
        fixtures::WriteSolidPages(source.path(), c.pageExtension, 4, 24, 10, c.pageResolution);
        const std::string pdf = (scratch.path() / "b.pdf").string();
        Arguments arguments = c.options;
        // The case's options come first, then -q, so nothing at all is expected on stderr.
        arguments.insert(arguments.end(), {"-q", "--pdf", pdf, source.text(), destination.text()});
        const BatchResult result = RunBatch(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // Both spreads must record the same fields.
        for (const char* spread : {"1a", "1b"}) {
            EXPECT_EQ(ResolutionFields(destination.path() / (spread + std::string(c.spreadExtension))),
                      c.fields);
        }
        const fixtures::PdfView view = fixtures::ReadPdf(pdf);
        ASSERT_EQ(view.pages.size(), 2u);
        EXPECT_NEAR(view.pages[0].width, c.pageWidth, 1e-4);
    }
}

TEST(BatchPdf, FirstPageWithoutAResolutionGivesThePdf300DpiAndAWarning) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    // The fixture's pages record 2835 pixels per metre; this one records none.
    Bytes first = FileBytes(source.path() / "p00.bmp");
    // Bytes 38 to 45 are the BMP info header's two pixels-per-metre fields. Zeroing them leaves
    // the first page recording no resolution.
    std::fill(first.begin() + 38, first.begin() + 46, 0);
    WriteFile(source.path() / "p00.bmp", first);
    const std::string pdf = (scratch.path() / "b.pdf").string();

    const BatchResult plain = RunBatch({"--pdf", pdf, source.text(), destination.text()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // The fallback warning comes before the progress lines.
    EXPECT_EQ(plain.err, kFallbackWarning + Lines({"[1/2] 1a", "[2/2] 1b"}));
    const fixtures::PdfView view = fixtures::ReadPdf(pdf);
    ASSERT_EQ(view.pages.size(), 2u);
    // Spread 1a holds pages 0 and 3, 4 pixels wide each.
    EXPECT_NEAR(view.pages[0].width, 8 * 72 / 300.0, 1e-4);

    // With --dpi page the same fallback applies and the warning leads stderr. The spread then
    // records no resolution at all, so 1a.png has no pHYs.
    const BatchResult asPage = RunBatch({"--dpi", "page", "--pdf", pdf, source.text(), destination.text()});
    EXPECT_EQ(asPage.exitCode, 0);
    EXPECT_EQ(asPage.err.rfind(kFallbackWarning, 0), 0u) << asPage.err;
    EXPECT_EQ(ResolutionFields(destination.path() / "1a.png"), "");

    // -q silences the warning as well as the progress lines.
    const BatchResult quiet = RunBatch({"-q", "--pdf", pdf, source.text(), destination.text()});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

// Every spread file's image in the PDF as the spreads were written, for each
// format; a viewer shows each page at the spread's own size.
TEST(BatchPdf, EachFormatGoesInAsWrittenAndRendersAtTheSpreadsSize) {
    // Checked once. Without pdftoppm the render checks are passed over for every format, and the
    // test is marked skipped at the end.
    const bool canRender = HasTool("pdftoppm");
    for (const char* format : {"PNG", "JPG", "BMP"}) {
        SCOPED_TRACE(format);
        ScratchFolder source, destination, scratch;
        fixtures::WriteBooklet(source.path(), 8);
        const std::string pdf = (scratch.path() / "b.pdf").string();
        // --dpi 72 makes one pixel one point, and --gutter 2 puts two pixels between the two pages
        // of each spread.
        const BatchResult result = RunBatch({"--format", format, "--gutter", "2", "--dpi", "72", "--pdf", pdf,
                                             source.text(), destination.text()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const fixtures::PdfView view = fixtures::ReadPdf(pdf);
        EXPECT_FALSE(view.warnings);
        // Eight pages make two sheets, so four spreads and four PDF pages.
        ASSERT_EQ(view.pages.size(), 4u);
        const Names names = {"1a", "1b", "2a", "2b"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(view.pages[i].images.size(), 1u);
            const auto& image = view.pages[i].images[0];
            // FormatByOptionText maps the --format text to its format, whose extension completes
            // the spread file's name.
            const fs::path spread =
                destination.path() / (names[i] + std::string(FormatByOptionText(format)->extension));
            EXPECT_EQ(view.pages[i].label, names[i]);
            // A PNG enters the PDF as its IDAT data and a JPEG as the whole file. A BMP is held
            // decoded, three bytes per pixel, so only its size is checked.
            if (std::string(format) == "PNG") {
                EXPECT_EQ(image.rawData, fixtures::PngImageData(FileBytes(spread)));
            } else if (std::string(format) == "JPG") {
                EXPECT_EQ(image.rawData, FileBytes(spread));
            } else {
                EXPECT_EQ(image.decodedData.size(), static_cast<std::size_t>(image.width * image.height * 3));
            }
        }
        if (!canRender) {
            continue;
        }
        const std::string prefix = (scratch.path() / "page").string();
        // Renders every page at 72 dpi into files named prefix-N.ppm, one pixel per point.
        ASSERT_EQ(std::system(("pdftoppm -r 72 '" + pdf + "' '" + prefix + "'").c_str()), 0);
        // Spread 1a: page 0 (4 wide), the gutter, page 7 (5 wide), at 72 dpi one pixel a point.
        const Bytes rendered = FileBytes(prefix + "-1.ppm");
        // A binary PPM header giving 11 x 5 pixels shows that page 1 renders at the spread's own
        // size.
        const std::string header = "P6\n11 5\n255\n";
        ASSERT_GE(rendered.size(), header.size());
        EXPECT_EQ(
            std::string(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(header.size())),
            header);
    }
    if (!canRender) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the PDF's pages were not rendered";
    }
}

TEST(BatchPdf, RunThatFailsWritesNoPdf) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 8);
    // p05.bmp keeps a BM signature but nothing after it, so it cannot be decoded and spread 2a
    // fails.
    fixtures::WriteBytes(source.path() / "p05.bmp", "BM but nothing more");
    const std::string pdf = (scratch.path() / "b.pdf").string();
    const BatchResult result = RunBatch({"--pdf", pdf, source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("spread 2a failed: p05.bmp: BMP page cannot be decoded"), std::string::npos)
        << result.err;
    // Exit status 1 and an empty scratch folder show that a failed spread leaves no PDF behind.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(BatchPdf, PdfThatCannotBeWrittenFailsTheRunAfterEverySpread) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    // The PDF's parent folder does not exist, so the PDF cannot be created.
    const std::string pdf = (scratch.path() / "missing" / "b.pdf").string();
    const BatchResult result = RunBatch({"--pdf", pdf, source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 1);
    // Both the failed text and the done text appear, in that order.
    EXPECT_EQ(result.out, Lines({kRunFailedText, kRunDoneText}));
    EXPECT_NE(result.err.find(ErrorLine("PDF failed: " + pdf + ": PDF file cannot be written: ")),
              std::string::npos)
        << result.err;
    // Every spread is still written even though the PDF fails.
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));
}

TEST(BatchPdf, PdfThatIsOneOfThePagesIsRefusedBeforeTheRun) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    const Bytes page = FileBytes(source.path() / "p02.bmp");
    // The link has a .pdf name but points at a page, so the refusal must go by the file reached
    // rather than by the path text.
    fs::create_symlink(source.path() / "p02.bmp", destination.path() / "link.pdf");
    // Three spellings of one page: its plain path, the path through a /./ step, and the symbolic
    // link.
    for (const std::string& pdf : {(source.path() / "p02.bmp").string(), source.text() + "/./p02.bmp",
                                   (destination.path() / "link.pdf").string()}) {
        SCOPED_TRACE(pdf);
        const BatchResult result = RunBatch({"--pdf", pdf, source.text(), destination.text()});
        // Exit status 2, with the message followed by the usage text, marks a refusal made before
        // any work.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("vornalis-batch: --pdf names one of the pages: " + pdf + "\nUsage:", 0),
                  0u)
            << result.err;
        // Nothing is added to DEST beyond the link, and the page keeps its bytes.
        EXPECT_EQ(fixtures::FolderContent(destination.path()), Names{"link.pdf"});
        EXPECT_EQ(FileBytes(source.path() / "p02.bmp"), page);
    }
}

TEST(BatchPdf, RelativePdfIsInTheWorkingFolder) {
    ScratchFolder source, destination, working;
    fixtures::WriteBooklet(source.path(), 4);
    BatchCall call;
    // A relative --pdf is resolved against the process's working folder, not against SOURCE or
    // DEST.
    call.arguments = {"-q", "--pdf", "booklet.pdf", source.text(), destination.text()};
    call.workingFolder = working.text();
    const BatchResult result = RunBatch(call);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fixtures::FolderContent(working.path()), Names{"booklet.pdf"});
    // Four pages give two PDF pages.
    EXPECT_EQ(fixtures::ReadPdf(working.path() / "booklet.pdf").pages.size(), 2u);
}

} // namespace
} // namespace vornalis
