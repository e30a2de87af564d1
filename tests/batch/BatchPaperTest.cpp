// vornalis-batch with lengths on paper and sheets: gutter, creep and margin in
// millimetres or inches at the booklet's resolution.

#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vornalis
