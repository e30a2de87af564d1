#include "codecs/bmp/BmpProbe.h"

#include "codecs/bmp/BmpLayout.h"

#include <cstdlib>

namespace vornalis {

namespace {

using namespace bmp;

std::uint32_t LittleEndian(const std::uint8_t* bytes, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) {
        value = (value << 8) | bytes[k];
    }
    return value;
}

} // namespace

std::optional<PageHeader> ProbeBmp(std::span<const std::uint8_t> head) {
    if (head.size() < kFileHeaderSize + kCoreHeaderSize || head[0] != 'B' || head[1] != 'M') {
        return std::nullopt;
    }
    const std::uint8_t* header = head.data() + kFileHeaderSize;
    const std::uint32_t headerSize = LittleEndian(header, 4);
    PageHeader probe;
    std::uint32_t compression = kRgb;
    if (headerSize == kCoreHeaderSize) {
        probe.width = LittleEndian(header + 4, 2);
        probe.height = LittleEndian(header + 6, 2);
        probe.bitsPerPixel = static_cast<int>(LittleEndian(header + 10, 2));
    } else if (headerSize >= 16 && head.size() >= kFileHeaderSize + 16) {
        probe.width = static_cast<std::int32_t>(LittleEndian(header + 4, 4));
        probe.height = std::abs(std::int64_t{static_cast<std::int32_t>(LittleEndian(header + 8, 4))});
        probe.bitsPerPixel = static_cast<int>(LittleEndian(header + 14, 2));
        if (headerSize >= kInfoHeaderSize && head.size() >= kFileHeaderSize + 20) {
            compression = LittleEndian(header + 16, 4);
        }
    } else {
        return std::nullopt;
    }
    const int bits = probe.bitsPerPixel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    // Run-length pages become screen-format rasters; 2-bit indices are widened to 4.
    if (compression == kRle8 || compression == kRle4) {
        probe.bitsPerPixel = 32;
    } else if (probe.bitsPerPixel == 2) {
        probe.bitsPerPixel = 4;
    }
    return probe;
}

} // namespace vornalis
