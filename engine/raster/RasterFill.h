#pragma once

#include "raster/Raster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornalis {

// Colour-table entries a raster can address: at most 2^bitsPerPixel.
std::size_t AddressableEntries(const Raster& raster);

// The entry closest by squared RGB distance; the lowest index wins a tie.
std::uint8_t NearestIndex(const std::vector<ColorEntry>& table, std::size_t entries, std::uint8_t red,
                          std::uint8_t green, std::uint8_t blue);

// A fill colour as a raster stores it: an index for palette rasters,
// otherwise the pixel's bytes.
struct StoredPixel {
    std::array<std::uint8_t, 4> bytes{};
};

// White or black in the raster's format: the nearest table entry for a
// palette raster, every channel of the masks for 16 bits, opaque at 32 bits.
StoredPixel StoredFill(const Raster& raster, bool white);

// Sets pixels fromX..toX-1 of row y to the fill; nothing when fromX >= toX.
void FillSpan(Raster& raster, int y, int fromX, int toX, const StoredPixel& fill);

} // namespace vornalis
