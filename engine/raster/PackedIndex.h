#pragma once

#include <cstdint>

namespace vornalis {

// Colour-table indices of 1, 2 and 4 bits are packed most significant bits
// first; 8-bit indices take a byte each.
inline std::uint8_t GetIndex(const std::uint8_t* row, int bitsPerPixel, int x) {
    if (bitsPerPixel == 8) {
        return row[x];
    }
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    return static_cast<std::uint8_t>((row[x / perByte] >> shift) & ((1 << bitsPerPixel) - 1));
}

inline void SetIndex(std::uint8_t* row, int bitsPerPixel, int x, std::uint8_t index) {
    if (bitsPerPixel == 8) {
        row[x] = index;
        return;
    }
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    const int mask = ((1 << bitsPerPixel) - 1) << shift;
    std::uint8_t& byte = row[x / perByte];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

} // namespace vornalis
