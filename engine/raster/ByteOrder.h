/*
 * Reads and writes 16- and 32-bit unsigned integers at a byte pointer in either byte order, one
 * byte at a time, so the pointer needs no alignment and the host's own byte order never matters.
 * The Append forms grow a vector and then store into its new tail.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace vornalis {

// Unsigned integers stored least (BMP, 16-bit pixels) or most (PNG, JPEG)
// significant byte first.
inline std::uint16_t LoadLittleEndian16(const std::uint8_t* bytes) {
    // Both bytes are promoted to int before the shift, so bytes 0x34, 0x12 give 0x1234 with the
    // high byte kept.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more lands in bit 31
// of an unsigned value rather than a signed int.
inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::uint16_t LoadBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

inline void StoreLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void StoreBigEndian32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

// The same stores at the end of a growing buffer.
inline void AppendLittleEndian16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    // Resizing may reallocate, so the store address is taken from data() only afterwards.
    out.resize(out.size() + 2);
    StoreLittleEndian16(out.data() + out.size() - 2, value);
}

inline void AppendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    StoreLittleEndian32(out.data() + out.size() - 4, value);
}

} // namespace vornalis
