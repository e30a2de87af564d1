#include "compose/PageNumbers.h"

#include "compose/TrueColour.h"
#include "text/TextDrawing.h"

#include <cmath>
#include <string>

namespace vornalis {

namespace {

// One number at the bottom of the area [left, left + width), its glyphs one
// em from the area's left or right edge.
void DrawNumber(Raster& spread, int left, int width, bool atRight, std::size_t number, int pixelSize) {
    const std::string text = std::to_string(number);
    const int textWidth = MeasureText(text, pixelSize).width;
    const int x = atRight ? left + width - pixelSize - textWidth : left + pixelSize;
    DrawText(spread, x, spread.height - pixelSize, text, pixelSize, kPageNumberColour);
}

} // namespace

int PointsToPixels(double points, std::uint32_t dotsPerInch) {
    return std::max(1, static_cast<int>(std::lround(points * dotsPerInch / 72.0)));
}

void DrawPageNumbers(Raster& spread, const SpreadAreas& areas, std::size_t leftNumber,
                     std::size_t rightNumber, PageNumbers where, int pixelSize) {
    if (where == PageNumbers::none) {
        return;
    }
    MakeTrueColour(spread);
    const bool atFold = where == PageNumbers::fold;
    DrawNumber(spread, 0, areas.leftWidth, atFold, leftNumber, pixelSize);
    DrawNumber(spread, areas.rightStart, areas.rightWidth, !atFold, rightNumber, pixelSize);
}

} // namespace vornalis
