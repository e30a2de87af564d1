#pragma once

#include "codecs/Resolution.h"

#include <cstdint>

namespace vornalis {

// What a page file's header tells of the raster its decoder makes, read without
// decoding: enough to know the memory the page will take.
struct PageHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitsPerPixel = 0;           // of the decoded raster, as the decoder lays it out
    std::uint64_t decoderBytes = 0; // what the decoder holds beside the raster while it works
    DotsPerInch dotsPerInch;        // the horizontal resolution the file records
    bool greyscale = false;         // the file holds grey levels only (a grey PNG, a one-component JPEG)
};

} // namespace vornalis
