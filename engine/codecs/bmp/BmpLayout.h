#pragma once

#include <cstdint>

namespace vornalis::bmp {

// Header sizes and compression codes of the BMP file format, shared by the
// reader and the writer.
inline constexpr std::uint32_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kCoreHeaderSize = 12; // OS/2 BITMAPCOREHEADER
inline constexpr std::uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
inline constexpr std::uint32_t kV3HeaderSize = 56;

inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kJpeg = 4;
inline constexpr std::uint32_t kPng = 5;
inline constexpr std::uint32_t kAlphaBitFields = 6;

// The channel masks of a bit-field file; alpha only where the file gives one.
struct BitFieldMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    friend bool operator==(const BitFieldMasks&, const BitFieldMasks&) = default;
};

} // namespace vornalis::bmp
