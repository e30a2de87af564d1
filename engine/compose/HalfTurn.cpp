/*
 * Turns a raster 180 degrees in place by swapping rows from the outside in and reversing the pixel
 * order within each row. Packed indices are moved pixel by pixel; wider pixels are swapped a whole
 * pixel at a time.
 */
#include "compose/HalfTurn.h"

#include "raster/PackedIndex.h"

#include <algorithm>
#include <utility>

namespace vornalis {

namespace {

// Reverses the order of the first `width` pixels of a row; the padding after
// them stays where it is.
void ReverseRow(std::uint8_t* row, int width, int bitsPerPixel) {
    // Below 8 bits several pixels share a byte, so each pixel is moved through its packed index.
    if (bitsPerPixel < 8) {
        for (int left = 0, right = width - 1; left < right; ++left, --right) {
            const unsigned leftIndex = ReadPackedIndex(row, bitsPerPixel, left);
            WritePackedIndex(row, bitsPerPixel, left, ReadPackedIndex(row, bitsPerPixel, right));
            WritePackedIndex(row, bitsPerPixel, right, leftIndex);
        }
        return;
    }
    const auto bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
    for (int left = 0, right = width - 1; left < right; ++left, --right) {
        std::swap_ranges(row + static_cast<std::size_t>(left) * bytesPerPixel,
                         row + static_cast<std::size_t>(left + 1) * bytesPerPixel,
                         row + static_cast<std::size_t>(right) * bytesPerPixel);
    }
}

} // namespace

void TurnHalfWay(Raster& raster) {
    // Running while top <= bottom reaches the middle row of an odd height, which only needs
    // reversing.
    for (int top = 0, bottom = raster.height - 1; top <= bottom; ++top, --bottom) {
        std::uint8_t* topRow = raster.Row(top);
        std::uint8_t* bottomRow = raster.Row(bottom);
        if (top != bottom) {
            // The whole stride is swapped, padding included, and then both rows are reversed in
            // their new places.
            std::swap_ranges(topRow, topRow + raster.stride, bottomRow);
            ReverseRow(bottomRow, raster.width, raster.bitsPerPixel);
        }
        ReverseRow(topRow, raster.width, raster.bitsPerPixel);
    }
}

} // namespace vornalis
