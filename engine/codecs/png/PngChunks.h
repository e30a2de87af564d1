#pragma once

#include "raster/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vornalis {

// The first bytes of every PNG file.
inline constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t kPngSignatureSize = sizeof kPngSignature;
inline constexpr std::size_t kPngChunkOverhead = 12; // length, type, CRC

// A chunk of a PNG file, as far as the bytes at hand hold it.
struct PngChunkView {
    const std::uint8_t* type = nullptr;
    std::size_t length = 0;
    const std::uint8_t* data = nullptr;
    std::size_t atHand = 0; // bytes at hand from its data on, at most its length
    bool whole = false;     // the bytes at hand hold all its data

    bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// Shows visit the chunks after the signature, in file order, as long as the
// bytes hold each chunk's length and type and visit returns true. The CRCs
// are not checked.
template <typename Visit> void VisitPngChunks(std::span<const std::uint8_t> bytes, Visit visit) {
    std::size_t offset = kPngSignatureSize;
    while (offset + kPngChunkOverhead <= bytes.size()) {
        PngChunkView chunk;
        chunk.length = LoadBigEndian32(bytes.data() + offset);
        chunk.type = bytes.data() + offset + 4;
        chunk.data = bytes.data() + offset + 8;
        chunk.atHand = std::min<std::size_t>(chunk.length, bytes.size() - offset - 8);
        chunk.whole = chunk.length <= bytes.size() - offset - kPngChunkOverhead;
        if (!visit(chunk)) {
            return;
        }
        offset += kPngChunkOverhead + chunk.length;
    }
}

} // namespace vornalis
