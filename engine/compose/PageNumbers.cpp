#include "compose/PageNumbers.h"

#include "raster/RgbRows.h"
#include "text/TextDrawing.h"

#include <cmath>
#include <string>
#include <vector>

namespace vornalis {

namespace {

// The raster as 24-bit pixels of the same colours. What only a format of
// its own meant goes (the colour table, masks, alpha); a transparent colour
// and the OS/2 header stay, as they still apply.
void MakeTrueColour(Raster& raster) {
    if (raster.bitsPerPixel == 24) {
        return;
    }
    Raster converted;
    converted.Reset(raster.width, raster.height, 24);
    const RgbRowConverter converter(raster);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(raster.width) * 3);
    for (int y = 0; y < raster.height; ++y) {
        converter.Convert(y, rgb.data());
        std::uint8_t* row = converted.Row(y);
        for (std::size_t x = 0; x < rgb.size(); x += 3) {
            row[x] = rgb[x + 2];
            row[x + 1] = rgb[x + 1];
            row[x + 2] = rgb[x];
        }
    }
    converted.traits.transparentColor = raster.traits.transparentColor;
    converted.traits.os2Header = raster.traits.os2Header;
    raster = std::move(converted);
}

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
