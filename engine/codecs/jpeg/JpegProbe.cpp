#include "codecs/jpeg/JpegProbe.h"

#include "raster/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vornalis {

namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApplication0 = 0xE0;

// Start-of-frame markers: C0 to CF but for the table markers C4, C8 and CC.
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressive(std::uint8_t marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers that stand alone, without a segment length.
bool StandsAlone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == kStartOfImage;
}

std::uint64_t DivideRoundingUp(std::uint64_t value, std::uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

// The frame header's segment: precision, height, width, then per component an
// identifier, its sampling factors and its table.
std::optional<PageHeader> ReadFrame(const std::uint8_t* segment, std::size_t length, std::uint8_t marker) {
    constexpr std::size_t kFixedPart = 8;
    if (length < kFixedPart) {
        return std::nullopt;
    }
    const std::uint64_t height = LoadBigEndian16(segment + 3);
    const std::uint64_t width = LoadBigEndian16(segment + 5);
    const std::size_t components = segment[7];
    if (length < kFixedPart + 3 * components) {
        return std::nullopt;
    }
    int maxH = 1, maxV = 1;
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t sampling = segment[kFixedPart + 3 * c + 1];
        maxH = std::max(maxH, sampling >> 4);
        maxV = std::max(maxV, sampling & 0x0F);
    }
    PageHeader header;
    header.width = static_cast<std::int64_t>(width);
    header.height = static_cast<std::int64_t>(height);
    header.bitsPerPixel = components == 1 ? 8 : components == 4 ? 32 : 24;
    header.greyscale = components == 1;
    // Rows of samples held for upsampling, a few row groups of each component.
    header.decoderBytes = width * components * 8 * static_cast<std::uint64_t>(maxV) * 3;
    if (IsProgressive(marker)) {
        // A progressive file is decoded from coefficients of the whole image:
        // 64 of 2 bytes a block, each component in blocks of its own sampling.
        for (std::size_t c = 0; c < components; ++c) {
            const std::uint8_t sampling = segment[kFixedPart + 3 * c + 1];
            const std::uint64_t h = std::max(1, sampling >> 4), v = std::max(1, sampling & 0x0F);
            const std::uint64_t blocksWide = DivideRoundingUp(DivideRoundingUp(width * h, maxH), 8);
            const std::uint64_t blocksHigh = DivideRoundingUp(DivideRoundingUp(height * v, maxV), 8);
            header.decoderBytes +=
                DivideRoundingUp(blocksWide, h) * h * DivideRoundingUp(blocksHigh, v) * v * 128;
        }
    }
    return header;
}

// A JFIF segment: "JFIF" and a NUL, the version, the density unit (0 none, 1
// per inch, 2 per centimetre), then the horizontal and vertical densities.
constexpr std::size_t kJfifDensityEnd = 2 + 5 + 2 + 1 + 4;

bool IsJfifSegment(const std::uint8_t* segment, std::size_t length) {
    return length >= kJfifDensityEnd && std::memcmp(segment + 2, "JFIF", 5) == 0;
}

DotsPerInch JfifDensity(const std::uint8_t* segment) {
    const std::uint8_t unit = segment[9];
    const std::uint16_t density = LoadBigEndian16(segment + 10);
    if (unit == 1) {
        return DotsPerInchFromCount(density);
    }
    if (unit == 2) {
        return DotsPerInchFromDotsPerCentimetre(density);
    }
    return std::nullopt;
}

} // namespace

std::optional<PageHeader> ProbeJpeg(std::span<const std::uint8_t> head) {
    if (head.size() < 2 || head[0] != 0xFF || head[1] != kStartOfImage) {
        return std::nullopt;
    }
    const std::uint8_t* jfif = nullptr; // the first JFIF segment
    std::size_t offset = 2;
    while (offset + 1 < head.size()) {
        // Bytes between segments, fill bytes and a stuffed zero are skipped, as
        // the decoder skips them.
        const std::uint8_t marker = head[offset + 1];
        if (head[offset] != 0xFF || marker == 0xFF) {
            ++offset;
            continue;
        }
        if (marker == 0) {
            offset += 2;
            continue;
        }
        if (marker == kEndOfImage || marker == kStartOfScan) {
            return std::nullopt; // no frame comes first
        }
        if (StandsAlone(marker)) {
            offset += 2;
            continue;
        }
        if (offset + 4 > head.size()) {
            return std::nullopt;
        }
        const std::size_t length = LoadBigEndian16(head.data() + offset + 2);
        const bool whole = offset + 2 + length <= head.size();
        if (IsFrameMarker(marker)) {
            if (!whole) {
                return std::nullopt;
            }
            auto header = ReadFrame(head.data() + offset + 2, length, marker);
            if (header && jfif != nullptr) {
                header->dotsPerInch = JfifDensity(jfif);
            }
            return header;
        }
        if (marker == kApplication0 && whole && jfif == nullptr &&
            IsJfifSegment(head.data() + offset + 2, length)) {
            jfif = head.data() + offset + 2;
        }
        offset += 2 + length;
    }
    return std::nullopt;
}

} // namespace vornalis
