#include "compose/TrueColour.h"

#include "raster/RgbRows.h"

#include <cstring>
#include <vector>

namespace vornalis {

namespace {

// One row of 24-bit pixels; the row's padding is cleared, as the old pixels
// that were there would otherwise reach a file written row by row.
void WriteBgrRow(const std::vector<std::uint8_t>& rgb, std::uint8_t* row, std::size_t stride) {
    for (std::size_t k = 0; k < rgb.size(); k += 3) {
        row[k] = rgb[k + 2];
        row[k + 1] = rgb[k + 1];
        row[k + 2] = rgb[k];
    }
    std::memset(row + rgb.size(), 0, stride - rgb.size());
}

} // namespace

void MakeTrueColour(Raster& page) {
    if (page.bitsPerPixel == 24) {
        return;
    }
    const std::size_t oldStride = page.stride;
    const std::size_t newStride = RowStride(page.width, 24);
    const std::size_t newSize = newStride * static_cast<std::size_t>(page.height);
    const RgbRowConverter converter(page);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(page.width) * 3);
    // Rows grow downwards from the last and shrink upwards from the first, so
    // no row is written over before it is read.
    if (newStride > oldStride) {
        page.pixels.resize(newSize);
        for (int y = page.height - 1; y >= 0; --y) {
            converter.Convert(y, rgb.data());
            WriteBgrRow(rgb, page.pixels.data() + static_cast<std::size_t>(y) * newStride, newStride);
        }
    } else {
        for (int y = 0; y < page.height; ++y) {
            converter.Convert(y, rgb.data());
            WriteBgrRow(rgb, page.pixels.data() + static_cast<std::size_t>(y) * newStride, newStride);
        }
        page.pixels.resize(newSize);
    }
    page.bitsPerPixel = 24;
    page.stride = newStride;
    page.colorTable.clear();
    page.redMask = page.greenMask = page.blueMask = 0;
    page.traits.screenFormat = false;
    page.traits.masksFromFile = false;
}

} // namespace vornalis
