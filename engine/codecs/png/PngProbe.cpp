#include "codecs/png/PngProbe.h"

#include "codecs/png/PngChunks.h"
#include "raster/ByteOrder.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace vornalis {

namespace {

constexpr std::size_t kHeaderDataSize = 13;

// Whether a palette image is composited over black, as the decoder does when
// its transparency chunk is empty or has other than exactly one entry below
// opaque (libpng drops one with more entries than the palette); nothing when
// the chunks leave the bytes at hand before the image data.
std::optional<bool> PaletteComposited(std::span<const std::uint8_t> head) {
    std::size_t paletteEntries = 0;
    std::optional<bool> composited;
    VisitPngChunks(head, [&](const PngChunkView& chunk) {
        if (chunk.Is("IDAT")) {
            composited = false;
            return false;
        }
        if (chunk.Is("PLTE")) {
            paletteEntries = chunk.length / 3;
        }
        if (!chunk.Is("tRNS")) {
            return true;
        }
        if (chunk.whole) {
            const auto alphas = std::span(chunk.data, chunk.length);
            composited =
                chunk.length == 0 || chunk.length > paletteEntries
                    ? chunk.length == 0
                    : std::ranges::count_if(alphas, [](std::uint8_t alpha) { return alpha < 255; }) != 1;
        }
        return false;
    });
    return composited;
}

// The resolution of a physical-dimensions chunk before the image data, in
// pixels per metre (unit 1); one of unit 0 gives only the aspect ratio.
DotsPerInch RecordedResolution(std::span<const std::uint8_t> head) {
    constexpr std::size_t kDimensionsSize = 9;
    constexpr std::uint8_t kUnitMetre = 1;
    DotsPerInch resolution;
    VisitPngChunks(head, [&](const PngChunkView& chunk) {
        if (chunk.Is("IDAT")) {
            return false;
        }
        if (!chunk.Is("pHYs")) {
            return true;
        }
        if (chunk.whole && chunk.length == kDimensionsSize && chunk.data[8] == kUnitMetre) {
            resolution = DotsPerInchFromPixelsPerMetre(LoadBigEndian32(chunk.data));
        }
        return false;
    });
    return resolution;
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
    if (head.size() < kPngSignatureSize + kPngChunkOverhead + kHeaderDataSize ||
        png_sig_cmp(head.data(), 0, kPngSignatureSize) != 0 ||
        LoadBigEndian32(head.data() + kPngSignatureSize) != kHeaderDataSize ||
        std::memcmp(head.data() + kPngSignatureSize + 4, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const std::uint8_t* data = head.data() + kPngSignatureSize + 8;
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
    header.dotsPerInch = RecordedResolution(head);
    header.greyscale = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    return header;
}

} // namespace vornalis
