#include "raster/Raster.h"

#include "Error.h"

#include <string>

namespace vornalis {

std::size_t RowStride(std::int64_t width, int bitsPerPixel) {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

void CheckRasterSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        throw EngineError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is not positive");
    }
    if (static_cast<std::uint64_t>(width) > kMaxRasterPixels ||
        static_cast<std::uint64_t>(height) > kMaxRasterPixels ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxRasterPixels) {
        throw EngineError("image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large to hold");
    }
}

void CheckPixelFormat(const Raster& raster) {
    CheckRasterSize(raster.width, raster.height);
    switch (raster.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        throw EngineError("cannot write an image of " + std::to_string(raster.bitsPerPixel) +
                          " bits per pixel");
    }
}

void CheckEncodable(const Raster& raster) {
    CheckPixelFormat(raster);
    if (raster.stride < RowStride(raster.width, raster.bitsPerPixel) ||
        raster.pixels.size() / raster.stride < static_cast<std::size_t>(raster.height)) {
        throw EngineError("image buffer is smaller than its size");
    }
}

std::size_t PixelBytesPerRow(const Raster& raster) {
    return (static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.bitsPerPixel) + 7) / 8;
}

void ClearBitsPastLastPixel(const Raster& raster, std::uint8_t* row) {
    const std::size_t usedBits =
        static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.bitsPerPixel) % 8;
    if (usedBits != 0) {
        row[PixelBytesPerRow(raster) - 1] &= static_cast<std::uint8_t>(0xFF << (8 - usedBits));
    }
}

void Raster::Reset(std::int64_t newWidth, std::int64_t newHeight, int newBitsPerPixel) {
    CheckRasterSize(newWidth, newHeight);
    width = static_cast<int>(newWidth);
    height = static_cast<int>(newHeight);
    bitsPerPixel = newBitsPerPixel;
    colorTable.clear();
    redMask = greenMask = blueMask = 0;
    traits = PageTraits{};
    stride = RowStride(newWidth, newBitsPerPixel);
    pixels.resize(stride * static_cast<std::size_t>(newHeight));
}

} // namespace vornalis
