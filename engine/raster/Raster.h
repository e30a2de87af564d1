#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vornalis {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One colour-table entry, laid out as in a BMP file.
struct ColorEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const ColorEntry&, const ColorEntry&) = default;
};

// Largest raster held, in pixels: 2^30 (4 GiB at 32 bits per pixel). An A3 page
// at 1200 dpi (14032 x 19843) and a spread of two of them fit; a header claiming
// 100000 x 100000 does not. Fuzzing builds lower it so that each input decodes fast.
#ifndef VORNALIS_RASTER_PIXEL_BITS
#define VORNALIS_RASTER_PIXEL_BITS 30
#endif
inline constexpr std::uint64_t kMaxRasterPixels = std::uint64_t{1} << VORNALIS_RASTER_PIXEL_BITS;

// Memory for a raster's pixels. Large buffers come in whole huge pages and
// ask the kernel for them: a fresh spread is then faulted in 2 MiB at a time
// rather than 4 KiB, which with many workers faulting at once in one process
// otherwise costs more system time than the spreads take. Raises
// std::bad_alloc when there is none.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;

// Asks the kernel for huge pages for the whole huge pages that lie within
// these bytes, for a large buffer from elsewhere that is kept and filled
// anew. Only advice: nothing changes where the kernel has none to give.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

// Makes room for pixel bytes without setting them. Each decoder and the
// composition write every pixel they keep, so a zero fill first would only
// touch a huge page's memory twice.
template <typename T> struct UnsetPixelAllocator : std::allocator<T> {
    UnsetPixelAllocator() = default;
    template <typename U> UnsetPixelAllocator(const UnsetPixelAllocator<U>&) noexcept {}
    template <typename U> struct rebind { using other = UnsetPixelAllocator<U>; };
    T* allocate(std::size_t count) { return static_cast<T*>(AllocatePixelMemory(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { FreePixelMemory(memory, count * sizeof(T)); }
    // What resize asks for: the byte is left as the memory holds it.
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using PixelBytes = std::vector<std::uint8_t, UnsetPixelAllocator<std::uint8_t>>;

// What a page brought beyond its pixels and format, kept in one place so that
// a reset raster starts without any of it.
struct PageTraits {
    // A raster composited over black from a PNG with alpha: the colour bytes
    // hold the composited colour and, at 32 bits, the fourth byte the
    // original alpha.
    bool alphaComposited = false;

    // The page came from an OS/2 bitmap file (12-byte header, 3-byte colour entries).
    bool os2Header = false;

    // The raster is in the screen's format (32 bits), as a run-length-compressed
    // BMP page becomes.
    bool screenFormat = false;

    // The 16-bit masks came from the page file (a bit-field BMP), not implied by it.
    bool masksFromFile = false;

    // The single transparent colour a PNG page brought.
    std::optional<Rgb> transparentColor;

    friend bool operator==(const PageTraits&, const PageTraits&) = default;
};

// Rows laid inside a larger raster's pixel buffer: row 0 starts `origin`
// bytes into it and each row is `stride` bytes long.
struct RowPlace {
    std::size_t origin = 0;
    std::size_t stride = 0;
};

// The working bitmap: a decoded page or a composed spread.
//
// Rows are stored top-down, each `stride` bytes long, padded to a multiple of 4
// bytes as in a BMP file. Pixel layout per format:
//   1, 4 bits: colour-table indices packed most significant bits first
//   8 bits:    one colour-table index per byte
//   16 bits:   one little-endian word per pixel, channels given by the masks
//   24 bits:   blue, green, red
//   32 bits:   blue, green, red, alpha
struct Raster {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;

    // Up to 2^bitsPerPixel entries for rasters of 1, 4 and 8 bits; a 24-bit
    // raster may carry one too (a greyscale PNG page brings 256 grey entries).
    std::vector<ColorEntry> colorTable;

    // Channel masks of a 16-bit raster (always set for 16-bit rasters).
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    // What the page file brought that the writers carry into the spread.
    PageTraits traits;

    std::size_t stride = 0;
    std::size_t origin = 0; // where row 0 starts in the buffer: 0 but for a page decoded into its place
    PixelBytes pixels;

    // Where a decoder is to put the page's rows in `pixels`, which then holds
    // a spread: the page is decoded straight into its place. Kept by Reset.
    std::optional<RowPlace> place;

    // Sets the size and pixel format and clears every other property. The pixel
    // buffer keeps its capacity (so a reused raster takes no fresh memory) and
    // its content is unspecified. With a place whose rows the buffer holds at
    // this size, the rows are laid there and the buffer is left as it is; a
    // page that does not fit its place is laid out as without one. Raises
    // EngineError, before any memory is taken, for a size that is not
    // positive or exceeds kMaxRasterPixels.
    void Reset(std::int64_t newWidth, std::int64_t newHeight, int newBitsPerPixel);

    // True when the last Reset laid the rows in the place asked for.
    bool InItsPlace() const { return place && origin == place->origin && stride == place->stride; }

    std::uint8_t* Row(int y) { return pixels.data() + origin + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* Row(int y) const {
        return pixels.data() + origin + static_cast<std::size_t>(y) * stride;
    }
};

// Bytes per row for a width and bit depth, padded to a multiple of 4.
std::size_t RowStride(std::int64_t width, int bitsPerPixel);

// Raises EngineError unless width and height are positive and their product is
// at most kMaxRasterPixels.
void CheckRasterSize(std::int64_t width, std::int64_t height);

// Raises EngineError unless the raster has a size (as CheckRasterSize) and a
// pixel format of 1, 4, 8, 16, 24 or 32 bits.
void CheckPixelFormat(const Raster& raster);

// Raises EngineError unless the raster passes CheckPixelFormat and its pixel
// buffer holds all its rows. Every encoder checks this before it writes a byte.
void CheckEncodable(const Raster& raster);

// Bytes of a row that hold pixels, the last one perhaps only in part.
std::size_t PixelBytesPerRow(const Raster& raster);

// Sets the bits past the last pixel in the last pixel byte of `row` to zero:
// a raster leaves them unspecified, a file must not.
void ClearBitsPastLastPixel(const Raster& raster, std::uint8_t* row);

} // namespace vornalis
