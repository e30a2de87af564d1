/*
 * Draws one side of the two-sided printer test sheet into a blank landscape page sized from the
 * sheet at the test resolution. Each side gets a large side number, an arrow towards one short
 * edge with a label over it, and a block of instructions. FillBox paints clipped rectangles of
 * three bytes per pixel, and DrawArrow builds a shaft and a tapering head from such boxes. Side
 * 1's arrow points right and side 2's points left, since turning the sheet along its short edge
 * swaps those two edges.
 */
#include "compose/TestSheet.h"

#include "Error.h"
#include "compose/BlankPage.h"
#include "text/TextDrawing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string_view>

namespace vornalis {

namespace {

constexpr Rgb kInk{0, 0, 0};
constexpr Rgb kArrowInk{64, 64, 64};

constexpr std::array<std::string_view, 4> kFrontText = {
    "Printer test, side 1 of 2. Print this file as you will print the booklet, then look at side 2.",
    "A printer without duplex: print this side alone, take the sheet out, turn it over along its short",
    "edge and put it back into the paper tray with the edge the arrow points at going in first; then",
    "print side 2 alone.",
};

constexpr std::array<std::string_view, 8> kBackText = {
    "Printer test, side 2 of 2. Hold the sheet with 1 upright and turn it over along its short edge,",
    "as you turn a page of a book. Then:",
    "2 upright behind 1: --duplex=short (the default), or by hand --duplex=manual",
    "2 upside down behind 1: --duplex=long, or by hand --duplex=manual --backs-turn",
    "2 on a sheet of its own: the printer has no duplex; use --duplex=manual and print this test by hand",
    "2 on the same side as 1: put the sheet back into the tray the other side up",
    "By hand, when the sheet printed first is fed first again: --backs=same; when the sheet printed",
    "last is: --backs=reverse (the default).",
};

// Paints the half-open box from left to right and from top to bottom, clipped to the page, so
// parts off the page and an empty box (right not past left) draw nothing; each pixel is written as
// blue, green, red in three bytes, so the page must hold three bytes per pixel.
void FillBox(Raster& page, int left, int top, int right, int bottom, Rgb colour) {
    for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y) {
        std::uint8_t* row = page.Row(y);
        for (int x = std::max(left, 0); x < std::min(right, page.width); ++x) {
            row[3 * x] = colour.blue;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.red;
        }
    }
}

// A horizontal arrow on the line y from x from to x to (its point), the
// head head pixels long and as high.
void DrawArrow(Raster& page, int from, int to, int y, int thickness, int head) {
    const int direction = to > from ? 1 : -1;
    // The shaft stops head pixels short of the point: from 100 to 200 with head 20 gives shaftEnd
    // 180.
    const int shaftEnd = to - direction * head;
    // min and max keep the box non-empty for a leftward arrow too; an even thickness gives one row
    // more, as 2 gives rows y-1 to y+1.
    FillBox(page, std::min(from, shaftEnd), y - thickness / 2, std::max(from, shaftEnd),
            y + thickness / 2 + 1, kArrowInk);
    for (int k = 0; k < head; ++k) {
        // Column k of the head, from its base: it narrows to the point.
        const int x = shaftEnd + direction * k;
        // half falls from head/2 to 0, so the columns narrow to one pixel: with head 20, column 0
        // spans 21 rows and column 19, at to minus one step, spans 1.
        const int half = (head - k) / 2;
        FillBox(page, x, y - half, x + 1, y + half + 1, kArrowInk);
    }
}

} // namespace

void MakeTestSheetSide(Raster& page, int side, const SheetSize& sheet) {
    if (side != 1 && side != 2) {
        throw EngineError("the test sheet has sides 1 and 2, not " + std::to_string(side));
    }
    const SheetPixels pixels = SheetSizeInPixels(sheet, kTestSheetDotsPerInch);
    // The longer side is always the width, so the page is landscape whichever way the sheet size
    // is given.
    const auto width = static_cast<int>(std::max(pixels.width, pixels.height));
    const auto height = static_cast<int>(std::min(pixels.width, pixels.height));
    if (height < 64) {
        throw EngineError("the sheet is too small for the test sheet");
    }
    MakeBlankPage(page, width, height);
    // The numeral, height/2 pixels high, and the arrow share this line at 42% of the height.
    const int middle = height * 42 / 100;
    DrawTextCentred(page, width / 2, middle, side == 1 ? "1" : "2", height / 2, kInk);

    // Turned over along the short edge, the right edge of side 1 is the left edge of side 2.
    const int margin = width / 25;
    const int inner = width * 68 / 100;
    const bool toRight = side == 1;
    // Side 2 mirrors side 1: with width 1650, margin is 66 and inner 1122, so side 1's arrow runs
    // from 1122 to 1584 and side 2's from 528 to 66.
    const int from = toRight ? inner : width - inner;
    const int to = toRight ? width - margin : margin;
    DrawArrow(page, from, to, middle, std::max(2, height / 60), std::max(4, height / 20));
    const int labelPixels = std::max(8, height / 45);
    // The label is centred over the arrow's span, height/12 above its line.
    DrawTextCentred(page, (from + to) / 2, middle - height / 12,
                    side == 1 ? "into the printer first" : "the edge side 1's arrow points at", labelPixels,
                    kInk);

    const int textPixels = std::max(8, height / 50);
    // With height 1275, text is 25 pixels, lines are 37 apart and start at 918, so side 2's eight
    // lines end at 1177.
    int baseline = height * 72 / 100;
    const auto lines = side == 1 ? std::span<const std::string_view>(kFrontText)
                                 : std::span<const std::string_view>(kBackText);
    for (const std::string_view line : lines) {
        DrawText(page, width * 6 / 100, baseline, line, textPixels, kInk);
        baseline += textPixels * 3 / 2;
    }
}

} // namespace vornalis
