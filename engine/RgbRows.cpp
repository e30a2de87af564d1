/*
 * CheckEncodable admits a raster only if its depth is one of six and its buffer holds height rows
 * of at least the packed row size. RgbRowConverter then turns one row at a time into 3 bytes per
 * pixel, red first, into a buffer the caller provides. Depths up to 8 look up a palette built once
 * in the constructor, 16-bit pixels are read as little-endian words and each masked channel is
 * widened, and 24 and 32 bits are reordered from blue-green-red.
 */
#include "RgbRows.h"

#include "Error.h"

#include <bit>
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
    // The stride must cover a packed row, and the buffer must hold height rows of that stride.
    if (raster.stride < RowStride(raster.width, raster.bitsPerPixel) ||
        raster.pixels.size() / raster.stride < static_cast<std::size_t>(raster.height)) {
        throw EngineError("image buffer is smaller than its size");
    }
}

std::array<Rgb, 256> PaletteOf(const Raster& raster) {
    std::array<Rgb, 256> palette{};
    // A depth of 1 gives 2 entries, 4 gives 16 and 8 gives 256; entries past the colour table stay
    // black.
    const std::size_t count = raster.bitsPerPixel <= 8 ? std::size_t{1} << raster.bitsPerPixel : 256;
    for (std::size_t i = 0; i < count && i < raster.colorTable.size(); ++i) {
        const ColorEntry& entry = raster.colorTable[i];
        palette[i] = Rgb{entry.red, entry.green, entry.blue};
    }
    return palette;
}

RgbRowConverter::RgbRowConverter(const Raster& raster) : raster_(raster) {
    if (raster.bitsPerPixel <= 8) {
        palette_ = PaletteOf(raster);
    }
    // Only the low 16 bits of each mask are kept, the size of a 16-bit pixel word.
    const std::uint32_t masks[3] = {raster.redMask & 0xFFFF, raster.greenMask & 0xFFFF,
                                    raster.blueMask & 0xFFFF};
    for (int i = 0; i < 3; ++i) {
        channels_[i].mask = masks[i];
        // A mask of 0xF800, for example, gives shift 11 and 5 bits; a zero mask gives 0 bits and
        // the channel reads as 0.
        channels_[i].shift = masks[i] == 0 ? 0 : std::countr_zero(masks[i]);
        channels_[i].bits = std::bit_width(masks[i] >> channels_[i].shift);
    }
}

// A channel of n bits becomes 8 bits by repeating its bits from the top, so
// that 0 stays 0 and the largest value becomes 255.
std::uint8_t RgbRowConverter::Widen(std::uint32_t word, const Channel& channel) const {
    if (channel.bits == 0) {
        return 0;
    }
    const std::uint32_t value = (word & channel.mask) >> channel.shift;
    // A channel wider than 8 bits keeps its top 8.
    if (channel.bits >= 8) {
        return static_cast<std::uint8_t>(value >> (channel.bits - 8));
    }
    std::uint32_t widened = 0;
    int bits = 0;
    while (bits < 8) {
        // For 5 bits, value 31 repeats to 1023 over 10 bits and shifts down to 255; value 1
        // becomes 33 and then 8.
        widened = (widened << channel.bits) | value;
        bits += channel.bits;
    }
    return static_cast<std::uint8_t>(widened >> (bits - 8));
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
            // Pixels are packed from the high bit: at depth 4, x = 0 is the high nibble (shift 4)
            // and x = 1 the low one (shift 0).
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
            // The low byte comes first.
            const std::uint32_t word = row[2 * x] | (static_cast<std::uint32_t>(row[2 * x + 1]) << 8);
            rgb[0] = Widen(word, channels_[0]);
            rgb[1] = Widen(word, channels_[1]);
            rgb[2] = Widen(word, channels_[2]);
            rgb += 3;
        }
        break;
    // This branch handles 24 and 32 bits, the remaining depths CheckEncodable allows; a fourth
    // byte in each pixel is skipped.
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
