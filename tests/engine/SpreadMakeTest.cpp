#include "run/SpreadMake.h"
#include "Error.h"
#include "compose/HalfTurn.h"
#include "compose/SpreadCompose.h"
#include "decode/PageDecode.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/JpegFixtures.h"
#include "fixtures/PngFixtures.h"
#include "lists/Signatures.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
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

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    fixtures::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
}

// Page files of every kind the spreads are made of: 24-bit pages of formats
// decoded straight into the spread (colour and grey PNG, colour JPEG) in
// sizes of their own, and pages that are not (BMP, a PNG with alpha).
void WriteMixedPages(const std::filesystem::path& folder) {
    WriteFile(folder / "a.png", fixtures::NoisePng(9, 7, 1));
    WriteFile(folder / "b.png", fixtures::NoisePng(6, 11, 2));
    WriteFile(folder / "c.jpg", fixtures::EncodeJpeg(fixtures::ColourRecipe(8, 5)));
    WriteFile(folder / "d.png", fixtures::ZeroPng(5, 9, PNG_COLOR_TYPE_GRAY, 8));
    fixtures::WritePage(folder / "e.bmp", 3);
    WriteFile(folder / "f.png", fixtures::ZeroPng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8));
}

// Spread i as the composition joins its two pages decoded on their own.
Raster ComposedFromPages(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    const PagePair pair = PlaceSpread(recipe.booklet.size(), 0, spreadIndex, recipe.binding).pages;
    Raster left, right;
    AFAssign(left, recipe.pageList, pair.left, recipe.sourceFolderText);
    AFAssign(right, recipe.pageList, pair.right, recipe.sourceFolderText);
    ComposeSpread(left, right, recipe.Nodo, 0, recipe.align);
    if (recipe.rotateBacks && IsBackOfSheet(spreadIndex)) {
        TurnHalfWay(left);
    }
    return left;
}

std::string DecodingText(PageDecoding decoding) {
    return decoding == PageDecoding::inTurn ? ", in turn" : ", at once";
}

void ExpectSameSpread(const Raster& made, const Raster& expected, const std::string& what) {
    ASSERT_EQ(made.width, expected.width) << what;
    ASSERT_EQ(made.height, expected.height) << what;
    ASSERT_EQ(made.bitsPerPixel, expected.bitsPerPixel) << what;
    EXPECT_EQ(made.colorTable, expected.colorTable) << what;
    EXPECT_EQ(made.traits, expected.traits) << what;
    for (int y = 0; y < made.height; ++y) {
        ASSERT_EQ(fixtures::PixelBytesOfRow(made, y), fixtures::PixelBytesOfRow(expected, y))
            << what << " row " << y;
    }
}

// Pages decoded straight into the spread, or into page rasters where they
// cannot be, give the spread the composition makes of page rasters: pages of
// other heights in each alignment, gutters, both bindings (page i of the
// spread on either side), turned backs, and the worker's rasters used again
// from spread to spread; the two pages decoded in turn or at once.
TEST(MakeSpreadSide, PagesDecodedIntoTheirPlacesMakeTheSpreadOfThePageRasters) {
    struct Case {
        std::vector<std::string> pages;
        PageAlign align;
        std::int32_t gutter;
        Binding binding;
        bool rotateBacks;
    };
    const std::vector<std::string> inPlace{"a.png", "b.png", "c.jpg", "d.png"};
    const Case cases[] = {
        {inPlace, PageAlign::Top, 0, Binding::right, false},
        {inPlace, PageAlign::Centre, 5, Binding::left, false},
        {inPlace, PageAlign::Bottom, 3, Binding::right, true},
        {{"d.png", "c.jpg", "b.png", "a.png"}, PageAlign::Centre, 1, Binding::left, true},
        {{"a.png", "e.bmp", "f.png", "c.jpg"}, PageAlign::Bottom, 2, Binding::right, false},
        {{"e.bmp", "b.png", "c.jpg", "f.png"}, PageAlign::Top, 4, Binding::left, false},
    };
    fixtures::ScratchFolder source;
    WriteMixedPages(source.path());
    SpreadRasters rasters;
    for (const Case& c : cases) {
        SpreadRecipe recipe{c.pages, source.text(), PadPages(4, PagePadding::None), c.binding, c.gutter};
        recipe.align = c.align;
        recipe.rotateBacks = c.rotateBacks;
        for (std::size_t spread = 0; spread < 4; ++spread) {
            const PageDecoding decoding = spread < 2 ? PageDecoding::inTurn : PageDecoding::bothAtOnce;
            const std::string what = c.pages[0] + " … gutter " + std::to_string(c.gutter) + ", spread " +
                                     std::to_string(spread % 2) + DecodingText(decoding);
            const SpreadSide side = MakeSpreadSide(rasters, recipe, spread % 2, decoding);
            const Raster expected = ComposedFromPages(recipe, spread % 2);
            ExpectSameSpread(*side.raster, expected, what);
            const PagePair pair = PlaceSpread(4, 0, spread % 2, c.binding).pages;
            Raster leftPage;
            AFAssign(leftPage, c.pages, pair.left, source.text());
            EXPECT_EQ(side.areas.leftWidth, leftPage.width) << what;
            EXPECT_EQ(side.areas.rightStart, leftPage.width + c.gutter) << what;
            EXPECT_EQ(side.areas.rightWidth, expected.width - leftPage.width - c.gutter) << what;
        }
    }
}

// A colour JPEG page cut short in its scan lies in its place in the spread as
// far as it decodes, and the spread warns of it.
TEST(MakeSpreadSide, WarnsOfAPageDecodedIntoItsPlaceAsFarAsItWent) {
    fixtures::ScratchFolder source;
    WriteMixedPages(source.path());
    const std::vector<std::uint8_t> whole = fixtures::EncodeJpeg(fixtures::ColourRecipe(32, 32));
    const std::uint8_t startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(whole.begin(), whole.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(scan, whole.end());
    WriteFile(source.path() / "g.jpg", {whole.begin(), scan + (whole.end() - scan) / 2});
    const std::vector<std::string> pages{"a.png", "g.jpg", "b.png", "c.jpg"};
    const SpreadRecipe recipe{pages, source.text(), PadPages(4, PagePadding::None), Binding::right, 3};
    SpreadRasters rasters;
    for (const PageDecoding decoding : {PageDecoding::inTurn, PageDecoding::bothAtOnce}) {
        for (std::size_t spread = 0; spread < 2; ++spread) {
            const SpreadSide side = MakeSpreadSide(rasters, recipe, spread, decoding);
            ExpectSameSpread(*side.raster, ComposedFromPages(recipe, spread),
                             "spread " + std::to_string(spread) + DecodingText(decoding));
            const bool holdsTheCutPage = PlaceSpread(4, 0, spread, Binding::right).pages.left == 1 ||
                                         PlaceSpread(4, 0, spread, Binding::right).pages.right == 1;
            ASSERT_EQ(side.warnings.size(), holdsTheCutPage ? 1u : 0u) << "spread " << spread;
            if (holdsTheCutPage) {
                EXPECT_EQ(side.warnings[0].kind, RunWarning::Kind::damagedPage);
                EXPECT_EQ(side.warnings[0].spreadIndex, spread);
                EXPECT_EQ(side.warnings[0].pages, std::vector<std::string>{"g.jpg"});
            }
        }
    }
}

// The bytes of a page file up to the half of its image data: its header reads
// as whole, and its decoder fails (a PNG) or warns (a JPEG).
std::vector<std::uint8_t> CutInItsData(const std::vector<std::uint8_t>& whole, std::size_t dataStart) {
    return {whole.begin(),
            whole.begin() + static_cast<std::ptrdiff_t>(dataStart + (whole.size() - dataStart) / 2)};
}

std::size_t StartOfScan(const std::vector<std::uint8_t>& jpeg) {
    const std::uint8_t marker[] = {0xFF, 0xDA};
    return static_cast<std::size_t>(
        std::search(jpeg.begin(), jpeg.end(), std::begin(marker), std::end(marker)) - jpeg.begin());
}

// Both pages of every spread broken: decoded at once, the spread fails with
// the error of page i of its group, and the warnings of both come in that
// order, as when the pages are decoded in turn.
TEST(MakeSpreadSide, PagesDecodedAtOnceFailAndWarnAsInTurn) {
    fixtures::ScratchFolder source;
    for (int k = 0; k < 4; ++k) {
        const std::string name = "cut" + std::to_string(k);
        const std::vector<std::uint8_t> png = fixtures::NoisePng(40, 30, static_cast<unsigned>(k + 1));
        WriteFile(source.path() / (name + ".png"), CutInItsData(png, 33));
        const std::vector<std::uint8_t> jpeg = fixtures::EncodeJpeg(fixtures::ColourRecipe(40 + k, 30));
        WriteFile(source.path() / (name + ".jpg"), CutInItsData(jpeg, StartOfScan(jpeg)));
    }
    const std::vector<std::string> pngs{"cut0.png", "cut1.png", "cut2.png", "cut3.png"};
    const std::vector<std::string> jpegs{"cut0.jpg", "cut1.jpg", "cut2.jpg", "cut3.jpg"};
    for (const Binding binding : {Binding::right, Binding::left}) {
        const SpreadRecipe failing{pngs, source.text(), PadPages(4, PagePadding::None), binding};
        const SpreadRecipe warning{jpegs, source.text(), PadPages(4, PagePadding::None), binding};
        for (std::size_t spread = 0; spread < 2; ++spread) {
            const std::string what = "spread " + std::to_string(spread) +
                                     (binding == Binding::right ? ", right binding" : ", left binding");
            const auto errorOf = [&](PageDecoding decoding) -> std::string {
                SpreadRasters rasters;
                try {
                    MakeSpreadSide(rasters, failing, spread, decoding);
                } catch (const EngineError& error) {
                    return error.what();
                }
                return "no error";
            };
            const std::string inTurn = errorOf(PageDecoding::inTurn);
            EXPECT_EQ(inTurn.rfind("cut" + std::to_string(spread) + ".png: ", 0), 0u)
                << what << ": " << inTurn;
            EXPECT_EQ(errorOf(PageDecoding::bothAtOnce), inTurn) << what;

            const auto warningsOf = [&](PageDecoding decoding) {
                SpreadRasters rasters;
                std::vector<std::vector<std::string>> pages;
                for (const RunWarning& warned : MakeSpreadSide(rasters, warning, spread, decoding).warnings) {
                    pages.push_back(warned.pages);
                }
                return pages;
            };
            const auto inTurnWarnings = warningsOf(PageDecoding::inTurn);
            ASSERT_EQ(inTurnWarnings.size(), 2u) << what;
            EXPECT_EQ(inTurnWarnings[0], std::vector<std::string>{"cut" + std::to_string(spread) + ".jpg"})
                << what;
            EXPECT_EQ(warningsOf(PageDecoding::bothAtOnce), inTurnWarnings) << what;
        }
    }
}

} // namespace
} // namespace vornalis
