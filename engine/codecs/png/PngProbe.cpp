#include "codecs/png/PngProbe.h"

#include "raster/ByteOrder.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace vornalis {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12; // length, type, CRC
constexpr std::size_t kHeaderDataSize = 13;

// Whether a palette image is composited over black, as the decoder does when
// its transparency chunk is empty or has other than exactly one entry below
// opaque (libpng drops one with more entries than the palette); nothing when
// the chunks leave the bytes at hand before the image data.
std::optional<bool> PaletteComposited(std::span<const std::uint8_t> head) {
    std::size_t paletteEntries = 0;
    std::size_t offset = kSignatureSize + kChunkOverhead + kHeaderDataSize;
    while (offset + kChunkOverhead <= head.size()) {
        const std::size_t length = LoadBigEndian32(head.data() + offset);
        const std::uint8_t* type = head.data() + offset + 4;
        const std::uint8_t* data = type + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            return false;
        }
        if (std::memcmp(type, "PLTE", 4) == 0) {
            paletteEntries = length / 3;
        }
        if (std::memcmp(type, "tRNS", 4) == 0) {
            if (length > head.size() - offset - kChunkOverhead) {
                return std::nullopt;
            }
            if (length == 0 || length > paletteEntries) {
                return length == 0;
            }
            return std::count_if(data, data + length, [](std::uint8_t alpha) { return alpha < 255; }) != 1;
        }
        offset += kChunkOverhead + length;
    }
    return std::nullopt;
}

// The bits per pixel of the raster the decoder makes: indexed below 8 bits
// (2-bit indices widened to 4), palette indices, colour, or colour and alpha
// composited over black. A palette image whose transparency is not known is
// taken as composited, the larger.
std::optional<int> RasterBits(int colorType, int bitDepth, std::span<const std::uint8_t> head) {
    const int indexedBits = bitDepth == 1 ? 1 : bitDepth < 8 ? 4 : 8;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return bitDepth < 8 ? indexedBits : 24;
    case PNG_COLOR_TYPE_RGB:
        return 24;
    case PNG_COLOR_TYPE_PALETTE:
        return PaletteComposited(head).value_or(true) ? 32 : indexedBits;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 32;
    default:
        return std::nullopt;
    }
}

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

} // namespace

std::optional<PageHeader> ProbePng(std::span<const std::uint8_t> head) {
    if (head.size() < kSignatureSize + kChunkOverhead + kHeaderDataSize ||
        png_sig_cmp(head.data(), 0, kSignatureSize) != 0 ||
        LoadBigEndian32(head.data() + kSignatureSize) != kHeaderDataSize ||
        std::memcmp(head.data() + kSignatureSize + 4, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const std::uint8_t* data = head.data() + kSignatureSize + 8;
    const int bitDepth = data[8];
    const int colorType = data[9];
    const auto bits = RasterBits(colorType, bitDepth, head);
    if (!bits) {
        return std::nullopt;
    }
    PageHeader header;
    header.width = LoadBigEndian32(data);
    header.height = LoadBigEndian32(data + 4);
    header.bitsPerPixel = *bits;
    // libpng holds the current and the previous row of the file.
    header.decoderBytes =
        2 * (static_cast<std::uint64_t>(header.width) * Channels(colorType) * bitDepth / 8 + 1);
    return header;
}

} // namespace vornalis
