/*
 * Backs the Raster type with pixel memory that takes huge-page-aligned blocks for large buffers,
 * the size and format checks, each calling the one before, and Reset. Reset lays rows inside a
 * place in a spread's buffer or in a buffer of their own. Freeing picks its path from the byte
 * count, so it must get the count that allocation got.
 */
#include "raster/Raster.h"

#include "Error.h"

#include <cstdlib>
#include <new>
#include <string>

#include <sys/mman.h>

namespace vornalis {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Buffers from this size on are worth whole huge pages.
bool TakesHugePages(std::size_t bytes) {
    // Below 4 MiB, two huge pages, the ordinary allocator is used; allocation and freeing share
    // this threshold.
    return bytes >= 2 * kHugePageBytes;
}

// Whether rows of rowBytes each, `rows` of them, lie within a buffer of
// bufferBytes at that place.
bool FitsItsPlace(const RowPlace& place, std::size_t bufferBytes, std::size_t rowBytes, std::int64_t rows) {
    // Rejects a row longer than the stride, an origin past the buffer, or no room for the first
    // row; each test also keeps the later subtractions from wrapping.
    if (rowBytes > place.stride || bufferBytes < place.origin || bufferBytes - place.origin < rowBytes) {
        return false;
    }
    // After the first row the remaining bytes must hold rows-1 more strides: a 100-byte buffer,
    // origin 10, stride 20 and rowBytes 16 leave 74 bytes, room for 3 more, so up to 4 rows fit.
    return (bufferBytes - place.origin - rowBytes) / place.stride >= static_cast<std::uint64_t>(rows - 1);
}

} // namespace

void* AllocatePixelMemory(std::size_t bytes) {
    if (!TakesHugePages(bytes)) {
        return ::operator new(bytes);
    }
    // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB is rounded up to 6
    // MiB.
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* memory = std::aligned_alloc(kHugePageBytes, rounded);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    AdviseHugePages(memory, rounded);
    return memory;
}

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t end = (start + bytes) / kHugePageBytes * kHugePageBytes;
    if (end > first) {
        // Without huge pages the buffer works as well, just slower to fault in.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
    }
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
    if (TakesHugePages(bytes)) {
        std::free(memory);
    } else {
        ::operator delete(memory);
    }
}

std::size_t RowStride(std::int64_t width, int bitsPerPixel) {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    // Bits are rounded up to 32-bit words, then counted in bytes: 101 pixels at 24 bits are 2424
    // bits, 76 words, 304 bytes.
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
    // Only the bits the last byte uses matter: 3 pixels at 4 bits use 4 bits of the second byte,
    // which is masked with 0xF0.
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
    const std::size_t rowBytes = RowStride(newWidth, newBitsPerPixel);
    // With a fitting place the buffer is neither resized nor touched, since it already holds the
    // spread around this page.
    if (place && FitsItsPlace(*place, pixels.size(), rowBytes, newHeight)) {
        stride = place->stride;
        origin = place->origin;
        return;
    }
    stride = rowBytes;
    origin = 0;
    pixels.resize(stride * static_cast<std::size_t>(newHeight));
}

} // namespace vornalis
