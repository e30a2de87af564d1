#pragma once

#include "raster/MaskChannel.h"
#include "raster/Raster.h"

#include <array>
#include <cstdint>

namespace vornalis {

// Turns the rows of one raster into red, green, blue bytes (3 x width per row):
// colour-table lookup for 1, 4 and 8 bits (black for an index past the table),
// channels widened by bit replication for 16 bits, the colour bytes of 24- and
// 32-bit pixels.
class RgbRowConverter {
public:
    explicit RgbRowConverter(const Raster& raster);
    void Convert(int y, std::uint8_t* rgb) const;

private:
    const Raster& raster_;
    std::array<Rgb, 256> palette_{};
    std::array<MaskChannel, 3> channels_;
};

// The colour table as a palette of exactly 2^bitsPerPixel entries; entries
// past the table are black.
std::array<Rgb, 256> PaletteOf(const Raster& raster);

} // namespace vornalis
