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

void Raster::Reset(std::int64_t newWidth, std::int64_t newHeight, int newBitsPerPixel) {
    CheckRasterSize(newWidth, newHeight);
    width = static_cast<int>(newWidth);
    height = static_cast<int>(newHeight);
    bitsPerPixel = newBitsPerPixel;
    colorTable.clear();
    redMask = greenMask = blueMask = 0;
    masksFromFile = false;
    transparentColor.reset();
    alphaComposited = false;
    os2Header = false;
    screenFormat = false;
    stride = RowStride(newWidth, newBitsPerPixel);
    pixels.resize(stride * static_cast<std::size_t>(newHeight));
}

} // namespace vornalis
