#pragma once

#include <cstddef>
#include <cstdint>

namespace vornalis {

// Colour-table indices of 1, 2, 4 or 8 bits packed into a row, most significant
// bits first. Index x starts at bit x * bitsPerPixel of the row; reading and
// writing it needs neither a division nor a branch per pixel.
inline unsigned ReadPackedIndex(const std::uint8_t* row, int bitsPerPixel, int x) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
    const int shift = 8 - bitsPerPixel - static_cast<int>(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << bitsPerPixel) - 1);
}

inline void WritePackedIndex(std::uint8_t* row, int bitsPerPixel, int x, unsigned index) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
    const int shift = 8 - bitsPerPixel - static_cast<int>(bit & 7);
    const unsigned mask = ((1u << bitsPerPixel) - 1) << shift;
    std::uint8_t& byte = row[bit >> 3];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

// Widens `width` 2-bit indices at `source` to 4-bit indices at `target`, whole
// bytes at a time: the bits past the last index are widened with the rest, so
// 2 * ceil(width / 4) bytes are written. Works from the right end, so `target`
// may be `source` itself.
inline void WidenTwoBitIndices(const std::uint8_t* source, std::uint8_t* target, int width) {
    for (std::size_t i = (static_cast<std::size_t>(width) + 3) / 4; i-- > 0;) {
        const unsigned b = source[i];
        target[2 * i + 1] = static_cast<std::uint8_t>((((b >> 2) & 3) << 4) | (b & 3));
        target[2 * i] = static_cast<std::uint8_t>(((b >> 6) << 4) | ((b >> 4) & 3));
    }
}

} // namespace vornalis
