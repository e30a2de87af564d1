#include "codecs/png/PngProbe.h"

#include <png.h>

#include <cstring>

namespace vornalis {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12; // length, type, CRC
constexpr std::size_t kHeaderDataSize = 13;

enum class Transparency { None, Present, Unknown };

// Whether a tRNS chunk comes before the image data; Unknown when the chunks
// leave the bytes at hand first.
Transparency FindTransparency(std::span<const std::uint8_t> head) {
    std::size_t offset = kSignatureSize + kChunkOverhead + kHeaderDataSize;
    while (offset + kChunkOverhead <= head.size()) {
        const std::uint8_t* type = head.data() + offset + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            return Transparency::None;
        }
        if (std::memcmp(type, "tRNS", 4) == 0) {
            return Transparency::Present;
        }
        offset += kChunkOverhead + png_get_uint_32(head.data() + offset);
    }
    return Transparency::Unknown;
}

// The bits per pixel of the raster the decoder makes: indexed below 8 bits
// (2-bit indices widened to 4), palette indices, colour, or colour and alpha
// composited over black, which a palette with transparency also becomes.
std::optional<int> RasterBits(int colorType, int bitDepth, Transparency transparency) {
    const int indexedBits = bitDepth == 1 ? 1 : bitDepth < 8 ? 4 : 8;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return bitDepth < 8 ? indexedBits : 24;
    case PNG_COLOR_TYPE_RGB:
        return 24;
    case PNG_COLOR_TYPE_PALETTE:
        return transparency == Transparency::None ? indexedBits : 32;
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
        png_get_uint_32(head.data() + kSignatureSize) != kHeaderDataSize ||
        std::memcmp(head.data() + kSignatureSize + 4, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const std::uint8_t* data = head.data() + kSignatureSize + 8;
    const int bitDepth = data[8];
    const int colorType = data[9];
    const auto bits = RasterBits(colorType, bitDepth, FindTransparency(head));
    if (!bits) {
        return std::nullopt;
    }
    PageHeader header;
    header.width = png_get_uint_32(data);
    header.height = png_get_uint_32(data + 4);
    header.bitsPerPixel = *bits;
    // libpng holds the current and the previous row of the file.
    header.decoderBytes =
        2 * (static_cast<std::uint64_t>(header.width) * Channels(colorType) * bitDepth / 8 + 1);
    return header;
}

} // namespace vornalis
