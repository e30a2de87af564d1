#pragma once

#include "raster/ByteOrder.h"

#include <bit>
#include <cstdint>

namespace vornalis {

// A bit-field channel's value of `bits` bits widened to 8 bits, as the drawing
// layer widens the channels of bit-field bitmaps: by repeating its bits, so
// that 0 stays 0 and the top level becomes 255 (5-bit 3 gives 24, 31 gives
// 255; 6-bit 3 gives 12). A channel wider than 8 bits keeps its top 8 bits.
constexpr std::uint8_t WidenChannel(std::uint32_t value, int bits) {
    if (bits <= 0) {
        return 0;
    }
    if (bits >= 8) {
        return static_cast<std::uint8_t>(value >> (bits - 8));
    }
    std::uint32_t repeated = 0;
    int filled = 0;
    while (filled < 8) {
        repeated = (repeated << bits) | value;
        filled += bits;
    }
    return static_cast<std::uint8_t>(repeated >> (filled - 8));
}

// A channel of a 16-bit word: where its mask sits and how wide it is.
struct MaskChannel {
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;

    // Only the low 16 bits of a mask can select bits of a word.
    explicit MaskChannel(std::uint32_t channelMask)
        : shift(channelMask & 0xFFFF ? std::countr_zero(channelMask & 0xFFFF) : 0),
          bits(std::popcount(channelMask & 0xFFFF)), mask(channelMask & 0xFFFF) {}

    // The channel's value widened to 8 bits.
    std::uint8_t ToByte(std::uint32_t word) const { return WidenChannel((word & mask) >> shift, bits); }

    // The channel's part of a word for an 8-bit value: its top bits.
    std::uint16_t FromByte(std::uint8_t byte) const {
        if (bits == 0) {
            return 0;
        }
        std::uint32_t value = 0;
        if (bits <= 8) {
            value = std::uint32_t{byte} >> (8 - bits);
        } else {
            value = (std::uint32_t{byte} << (bits - 8)) | (std::uint32_t{byte} >> (16 - bits));
        }
        return static_cast<std::uint16_t>((value << shift) & mask);
    }
};

// A 16-bit raster's pixel: one little-endian word.
inline std::uint16_t ReadPixelWord(const std::uint8_t* bytes) {
    return LoadLittleEndian16(bytes);
}

inline void WritePixelWord(std::uint8_t* bytes, std::uint16_t word) {
    StoreLittleEndian16(bytes, word);
}

} // namespace vornalis
