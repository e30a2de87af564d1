/*
 * Reads only the first bytes of a BMP file to predict the raster DecodeBmp would make, without the
 * decoder's checks of sizes, masks or file length. It reads the core header or any header of at
 * least 16 bytes, and accepts the same set of depths. It then adjusts the depth as the decoder
 * does: run-length pages become 32-bit and 2-bit pages 4-bit. A resolution comes only from headers
 * of 32 bytes or more. It returns nothing when the bytes hold no such header, and leaves
 * decoderBytes and greyscale at their defaults.
 */
#include "codecs/bmp/BmpProbe.h"

#include "codecs/bmp/BmpLayout.h"
#include "raster/ByteOrder.h"

#include <cstdlib>

namespace vornalis {

namespace {

// The horizontal pixels per metre, a signed field that headers of 32 bytes
// and more hold; 0 (or less) records no resolution.
DotsPerInch RecordedResolution(std::span<const std::uint8_t> head, std::uint32_t headerSize) {
    using namespace bmp;
    // The 14-byte file header plus 24 bytes into the info header; the field ends 28 bytes into the
    // header.
    constexpr std::size_t kResolutionOffset = kFileHeaderSize + 24;
    if (headerSize < 32 || head.size() < kResolutionOffset + 4) {
        return std::nullopt;
    }
    const auto pixelsPerMetre =
        static_cast<std::int32_t>(LoadLittleEndian32(head.data() + kResolutionOffset));
    // A stored value of 0 or less gives no resolution. 11811 gives (11811 × 254 + 5000) / 10000 =
    // 300 dots per inch.
    return pixelsPerMetre > 0 ? DotsPerInchFromPixelsPerMetre(static_cast<std::uint64_t>(pixelsPerMetre))
                              : std::nullopt;
}

} // namespace

std::optional<PageHeader> ProbeBmp(std::span<const std::uint8_t> head) {
    using namespace bmp;
    // Enough bytes for the file header and a core header.
    if (head.size() < kFileHeaderSize + kCoreHeaderSize || head[0] != 'B' || head[1] != 'M') {
        return std::nullopt;
    }
    const std::uint8_t* header = head.data() + kFileHeaderSize;
    const std::uint32_t headerSize = LoadLittleEndian32(header);
    PageHeader probe;
    std::uint32_t compression = kRgb;
    if (headerSize == kCoreHeaderSize) {
        probe.width = LoadLittleEndian16(header + 4);
        probe.height = LoadLittleEndian16(header + 6);
        probe.bitsPerPixel = static_cast<int>(LoadLittleEndian16(header + 10));
    } else if (headerSize >= 16 && head.size() >= kFileHeaderSize + 16) {
        probe.width = static_cast<std::int32_t>(LoadLittleEndian32(header + 4));
        probe.height = std::abs(std::int64_t{static_cast<std::int32_t>(LoadLittleEndian32(header + 8))});
        probe.bitsPerPixel = static_cast<int>(LoadLittleEndian16(header + 14));
        // The compression field is read only when the header holds it and the head reaches it;
        // otherwise kRgb is assumed.
        if (headerSize >= kInfoHeaderSize && head.size() >= kFileHeaderSize + 20) {
            compression = LoadLittleEndian32(header + 16);
        }
        probe.dotsPerInch = RecordedResolution(head, headerSize);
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
