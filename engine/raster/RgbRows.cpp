/*
 * Converts one raster row at a time to packed red, green, blue bytes. The constructor prepares
 * once what the formats need: a 256-entry palette for depths up to 8 bits and three mask channels.
 * Convert then reads row y through the referenced raster, which must outlive the converter.
 */
#include "raster/RgbRows.h"

#include "raster/PackedIndex.h"

namespace vornalis {

std::array<Rgb, 256> PaletteOf(const Raster& raster) {
    std::array<Rgb, 256> palette{};
    // A depth can form 2^bitsPerPixel indices; entries not filled from the table stay zero, black,
    // so any index read from a pixel finds an entry.
    const std::size_t count = raster.bitsPerPixel <= 8 ? std::size_t{1} << raster.bitsPerPixel : 256;
    for (std::size_t i = 0; i < count && i < raster.colorTable.size(); ++i) {
        const ColorEntry& entry = raster.colorTable[i];
        palette[i] = Rgb{entry.red, entry.green, entry.blue};
    }
    return palette;
}

RgbRowConverter::RgbRowConverter(const Raster& raster)
    : raster_(raster), channels_{MaskChannel(raster.redMask), MaskChannel(raster.greenMask),
                                 MaskChannel(raster.blueMask)} {
    if (raster.bitsPerPixel <= 8) {
        palette_ = PaletteOf(raster);
    }
}

void RgbRowConverter::Convert(int y, std::uint8_t* rgb) const {
    const std::uint8_t* row = raster_.Row(y);
    const int width = raster_.width;
    switch (raster_.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const int depth = raster_.bitsPerPixel;
        for (int x = 0; x < width; ++x) {
            const Rgb& colour = palette_[ReadPackedIndex(row, depth, x)];
            rgb[0] = colour.red;
            rgb[1] = colour.green;
            rgb[2] = colour.blue;
            rgb += 3;
        }
        break;
    }
    case 16:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = ReadPixelWord(row + 2 * x);
            rgb[0] = channels_[0].ToByte(word);
            rgb[1] = channels_[1].ToByte(word);
            rgb[2] = channels_[2].ToByte(word);
            rgb += 3;
        }
        break;
    // 24- and 32-bit pixels store blue first, so the first and third bytes swap; a 32-bit pixel's
    // fourth byte is skipped.
    default: {
        const int pixelBytes = raster_.bitsPerPixel / 8;
        for (int x = 0; x < width; ++x) {
            rgb[0] = row[2];
            rgb[1] = row[1];
            rgb[2] = row[0];
            row += pixelBytes;
            rgb += 3;
        }
        break;
    }
    }
}

} // namespace vornalis
