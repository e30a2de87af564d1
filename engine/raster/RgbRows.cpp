#include "raster/RgbRows.h"

#include "Error.h"

#include <string>

namespace vornalis {

void CheckEncodable(const Raster& raster) {
    CheckRasterSize(raster.width, raster.height);
    switch (raster.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        throw EngineError("cannot write an image of " + std::to_string(raster.bitsPerPixel) +
                          " bits per pixel");
    }
    if (raster.stride < RowStride(raster.width, raster.bitsPerPixel) ||
        raster.pixels.size() / raster.stride < static_cast<std::size_t>(raster.height)) {
        throw EngineError("image buffer is smaller than its size");
    }
}

std::array<Rgb, 256> PaletteOf(const Raster& raster) {
    std::array<Rgb, 256> palette{};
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
        const int perByte = 8 / depth;
        const unsigned indexMask = (1u << depth) - 1;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - depth * (x % perByte + 1);
            const Rgb& colour = palette_[(row[x / perByte] >> shift) & indexMask];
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
