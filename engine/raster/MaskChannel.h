#pragma once

#include "raster/ByteOrder.h"

#include <bit>
#include <cstdint>

namespace vornalis {

// A channel of a 16-bit word: where its mask sits and how wide it is.
struct MaskChannel {
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;

    // Only the low 16 bits of a mask can select bits of a word.
    explicit MaskChannel(std::uint32_t channelMask)
        : shift(channelMask & 0xFFFF ? std::countr_zero(channelMask & 0xFFFF) : 0),
          bits(std::popcount(channelMask & 0xFFFF)), mask(channelMask & 0xFFFF) {}

    // Widens the channel's value to 8 bits by repeating its bits (5-bit 31 gives 255).
    std::uint8_t ToByte(std::uint32_t word) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t value = (word & mask) >> shift;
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
