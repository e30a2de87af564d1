/*
 * Builds the pages of a dummy booklet. DummyBookletOn sizes each page from half a sheet,
 * DummyPageLabel finds where a page lies through the booklet's page pairing, and MakeDummyPage
 * draws a blank page with the page's number and that label. The sizes DummyBookletOn returns are
 * what MakeDummyPage draws on.
 */
#include "compose/DummyPage.h"

#include "Error.h"
#include "compose/BlankPage.h"
#include "lists/BookletPages.h"
#include "text/TextDrawing.h"

#include <algorithm>

namespace vornalis {

namespace {

constexpr Rgb kNumberColour{0, 0, 0};
constexpr Rgb kLabelColour{96, 96, 96};
// The smallest page a number and its label are drawn on.
constexpr std::int64_t kSmallestSide = 16;

} // namespace

DummyBooklet DummyBookletOn(std::size_t pageCount, const SheetSize& sheet, std::uint32_t dotsPerInch) {
    const SheetPixels pixels = SheetSizeInPixels(sheet, dotsPerInch);
    // Halving rounds up: a longer side of 1753 pixels gives pages 877 pixels across.
    const std::int64_t across = (std::max(pixels.width, pixels.height) + 1) / 2;
    const std::int64_t down = std::min(pixels.width, pixels.height);
    if (across < kSmallestSide || down < kSmallestSide) {
        throw EngineError("half the sheet, " + std::to_string(across) + " x " + std::to_string(down) +
                          " pixels, is too small for the pages of a dummy booklet");
    }
    // Checks that two pages side by side, the whole sheet, fit in a raster.
    CheckRasterSize(2 * across, down);
    return {pageCount, static_cast<int>(across), static_cast<int>(down)};
}

std::string DummyPageLabel(std::size_t k, std::size_t pageCount, Binding binding) {
    // Pages in the first half are their own spread index, and later pages mirror back onto them:
    // with 8 pages, page 6 shares spread 1 with page 1.
    const std::size_t spread = k < pageCount / 2 ? k : pageCount - 1 - k;
    const bool left = PairPages(pageCount, spread, binding).left == k;
    return "sheet " + std::to_string(SheetOfSpread(spread) + 1) + " · " +
           (IsBackOfSheet(spread) ? "inside" : "outside") + " · " + (left ? "left" : "right");
}

void MakeDummyPage(Raster& page, const DummyBooklet& dummy, std::size_t k, std::size_t pageCount,
                   Binding binding) {
    MakeBlankPage(page, dummy.width, dummy.height);
    // Three digits fill half the page's width; the label is a fortieth of its height.
    const int numberPixels = std::max(1, std::min(dummy.height / 3, dummy.width / 3));
    const int labelPixels = std::max(1, dummy.height / 40);
    DrawTextCentred(page, dummy.width / 2, dummy.height / 2, std::to_string(k + 1), numberPixels,
                    kNumberColour);
    // The label's centre sits three label heights above the foot: 1240 - 93 = 1147 on that page.
    DrawTextCentred(page, dummy.width / 2, dummy.height - 3 * labelPixels,
                    DummyPageLabel(k, pageCount, binding), labelPixels, kLabelColour);
}

} // namespace vornalis
