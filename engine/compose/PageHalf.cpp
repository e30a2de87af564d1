/*
 * HalfColumns works out which columns a half page keeps: the binding places the cut, and each half
 * is widened by the overlap. KeepHalf crops a raster to those columns in place and repacks its
 * rows to the narrower stride. A whole page is returned unchanged by both.
 */
#include "compose/PageHalf.h"

#include "Error.h"
#include "raster/PackedIndex.h"

#include <cstring>
#include <string>

namespace vornalis {

ColumnSpan HalfColumns(std::int64_t width, PagePart half, std::int32_t overlap, Binding binding) {
    // The overlap may be at most half the width: a page 100 pixels wide allows up to 50.
    if (overlap < 0 || 2 * std::int64_t{overlap} > width) {
        throw EngineError("an overlap of " + std::to_string(overlap) + " pixels does not fit a page " +
                          std::to_string(width) + " pixels wide");
    }
    if (half == PagePart::whole) {
        return {0, width};
    }
    if (width < 2) {
        throw EngineError("a page 1 pixel wide has no halves");
    }
    // With right binding the left half is the smaller one: a width of 101 cuts at 50, while other
    // bindings cut at 51.
    const std::int64_t cut = binding == Binding::right ? width / 2 : width - width / 2;
    if (half == PagePart::leftHalf) {
        return {0, cut + overlap};
    }
    // Width 101, cut 51 and overlap 4 give a right half starting at column 47 and 54 columns wide.
    return {cut - overlap, width - cut + overlap};
}

void KeepHalf(Raster& page, PagePart half, std::int32_t overlap, Binding binding) {
    if (half == PagePart::whole) {
        return;
    }
    const ColumnSpan span = HalfColumns(page.width, half, overlap, binding);
    const int first = static_cast<int>(span.first);
    const int width = static_cast<int>(span.count);
    const std::size_t oldStride = page.stride;
    const std::size_t stride = RowStride(width, page.bitsPerPixel);
    // Each row moves to an offset no later than its own, so one pass from the top works in place.
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* source = page.pixels.data() + static_cast<std::size_t>(y) * oldStride;
        std::uint8_t* target = page.pixels.data() + static_cast<std::size_t>(y) * stride;
        // Under 8 bits the first kept pixel may start mid-byte, so pixels are moved one at a time.
        if (page.bitsPerPixel < 8) {
            for (int x = 0; x < width; ++x) {
                WritePackedIndex(target, page.bitsPerPixel, x,
                                 ReadPackedIndex(source, page.bitsPerPixel, first + x));
            }
        } else {
            const auto bytesPerPixel = static_cast<std::size_t>(page.bitsPerPixel / 8);
            // memmove, because in the first rows source and target lie in the same buffer and may
            // overlap.
            std::memmove(target, source + static_cast<std::size_t>(first) * bytesPerPixel,
                         static_cast<std::size_t>(width) * bytesPerPixel);
        }
    }
    page.width = width;
    page.stride = stride;
    // The buffer is shrunk only after every row has moved.
    page.pixels.resize(stride * static_cast<std::size_t>(page.height));
}

} // namespace vornalis
