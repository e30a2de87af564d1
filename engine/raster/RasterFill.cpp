/*
 * Finds white or black in a raster's own pixel format and paints horizontal runs of it. StoredFill
 * computes the stored value once, taking the nearest grey from the colour table for palette
 * rasters, and FillSpan then writes it across part of a row, in whole bytes where it can.
 */
#include "raster/RasterFill.h"

#include "raster/MaskChannel.h"
#include "raster/PackedIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vornalis {

std::size_t AddressableEntries(const Raster& raster) {
    // A table longer than the depth can index is cut to 2^bitsPerPixel, e.g. 16 entries for a
    // 4-bit raster.
    return std::min(raster.colorTable.size(), std::size_t{1} << raster.bitsPerPixel);
}

std::uint8_t NearestIndex(const std::vector<ColorEntry>& table, std::size_t entries, std::uint8_t red,
                          std::uint8_t green, std::uint8_t blue) {
    std::size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t k = 0; k < entries; ++k) {
        const int dr = table[k].red - red;
        const int dg = table[k].green - green;
        const int db = table[k].blue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier index on a tie, and an exact match ends the
        // search; with no entries the result is index 0.
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
            if (distance == 0) {
                break;
            }
        }
    }
    return static_cast<std::uint8_t>(best);
}

StoredPixel StoredFill(const Raster& raster, bool white) {
    const std::uint8_t level = white ? 255 : 0;
    StoredPixel fill;
    switch (raster.bitsPerPixel) {
    case 16:
        WritePixelWord(
            fill.bytes.data(),
            white ? static_cast<std::uint16_t>((raster.redMask | raster.greenMask | raster.blueMask) & 0xFFFF)
                  : std::uint16_t{0});
        break;
    case 24:
    case 32:
        // At 24 bits only the first three bytes are used; the fourth makes a 32-bit fill opaque.
        fill.bytes = {level, level, level, 255};
        break;
    default:
        fill.bytes[0] = NearestIndex(raster.colorTable, AddressableEntries(raster), level, level, level);
        break;
    }
    return fill;
}

void FillSpan(Raster& raster, int y, int fromX, int toX, const StoredPixel& fill) {
    if (fromX >= toX) {
        return;
    }
    std::uint8_t* row = raster.Row(y);
    const int bitsPerPixel = raster.bitsPerPixel;
    if (bitsPerPixel < 8) {
        const int perByte = 8 / bitsPerPixel;
        const std::uint8_t index = fill.bytes[0];
        // Packed pixels get single writes until x reaches a byte boundary, then a memset of bytes
        // whose every slot holds the index, then single writes for the tail. At 4 bits, pixels 1
        // to 5 give pixel 1 alone, then 2 pattern bytes, 0x55 for index 5.
        while (fromX < toX && fromX % perByte != 0) {
            WritePackedIndex(row, bitsPerPixel, fromX++, index);
        }
        std::uint8_t pattern = 0;
        for (int k = 0; k < perByte; ++k) {
            pattern = static_cast<std::uint8_t>((pattern << bitsPerPixel) | index);
        }
        const int wholeBytes = (toX - fromX) / perByte;
        std::memset(row + fromX / perByte, pattern, static_cast<std::size_t>(wholeBytes));
        fromX += wholeBytes * perByte;
        while (fromX < toX) {
            WritePackedIndex(row, bitsPerPixel, fromX++, index);
        }
        return;
    }
    const auto bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
    std::uint8_t* first = row + static_cast<std::size_t>(fromX) * bytesPerPixel;
    const auto count = static_cast<std::size_t>(toX - fromX);
    // When every byte of the pixel is the same, as for 8 bits or 24-bit white, one memset covers
    // the run; 32-bit black, 0,0,0,255, takes the per-pixel copy.
    const bool uniform =
        std::all_of(fill.bytes.begin(), fill.bytes.begin() + static_cast<std::ptrdiff_t>(bytesPerPixel),
                    [&](std::uint8_t b) { return b == fill.bytes[0]; });
    if (uniform) {
        std::memset(first, fill.bytes[0], count * bytesPerPixel);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::memcpy(first + k * bytesPerPixel, fill.bytes.data(), bytesPerPixel);
    }
}

} // namespace vornalis
