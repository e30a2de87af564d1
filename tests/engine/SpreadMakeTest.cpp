#include "run/SpreadMake.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/PngFixtures.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using fixtures::RasterPixel;
using fixtures::Rgba;

// The pages fixtures::WriteBooklet writes for a booklet of eight.
const std::vector<std::string> kPageList{"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp",
                                         "p04.bmp", "p05.bmp", "p06.bmp", "p07.bmp"};

// With both pages of a spread missing, the error names the page decoded first.
TEST(MakeSpread, DecodesPageIFirstWhicheverSideItGoes) {
    struct Case {
        std::size_t spreadIndex;
        Binding binding;
        std::string firstPage;
    };
    const Case cases[] = {{0, Binding::right, "p00.bmp"},
                          {1, Binding::right, "p01.bmp"},
                          {0, Binding::left, "p00.bmp"},
                          {1, Binding::left, "p01.bmp"}};
    fixtures::ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    for (const char* missing : {"p00.bmp", "p01.bmp", "p06.bmp", "p07.bmp"}) {
        std::filesystem::remove(source.path() / missing);
    }
    for (const Case& c : cases) {
        Raster left, right;
        try {
            MakeSpread(left, right,
                       SpreadRecipe{kPageList, source.text(), PadPages(8, PagePadding::None), c.binding},
                       c.spreadIndex);
            ADD_FAILURE() << "spread " << c.spreadIndex << " was made from missing pages";
        } catch (const EngineError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.firstPage + ": BMP page cannot be decoded: ", 0), 0u)
                << "spread " << c.spreadIndex << ": " << error.what();
        }
    }
}

TEST(MakeSpread, DecodesTheTwoPagesOfTheSpreadAndJoinsThem) {
    fixtures::ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    Raster left, right;
    MakeSpread(left, right,
               SpreadRecipe{kPageList, source.text(), PadPages(8, PagePadding::None), Binding::right, 2}, 1);
    ASSERT_EQ(left.width, fixtures::PageWidth(6) + 2 + fixtures::PageWidth(1));
    const Rgb six = fixtures::PageColor(6), one = fixtures::PageColor(1);
    EXPECT_EQ(RasterPixel(left, 0, 0), (Rgba{six.red, six.green, six.blue}));
    EXPECT_EQ(RasterPixel(left, fixtures::PageWidth(6), 0), (Rgba{255, 255, 255}));
    EXPECT_EQ(RasterPixel(left, left.width - 1, 4), (Rgba{one.red, one.green, one.blue}));
}

} // namespace
} // namespace vornalis
