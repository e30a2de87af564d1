#pragma once

#include "raster/Raster.h"

#include <cstdint>
#include <vector>

namespace vornalis {

// A spread scaled down (or up) for the booklet's preview sheet: 24-bit rows,
// blue, green, red, without padding.
struct Thumbnail {
    int width = 0;
    std::vector<std::uint8_t> pixels;
};

inline constexpr int kThumbnailHeight = 200;

// The spread scaled with a box filter to kThumbnailHeight rows and
// round(width x kThumbnailHeight / height) columns: each thumbnail pixel is
// the average of the spread's area under it, every spread pixel weighted by
// how much of it lies there.
Thumbnail MakeThumbnail(const Raster& spread);

// The preview sheet of a booklet from the thumbnails of its spreads in spread
// order: one row per sheet, its a side at the left and its b side to the right
// of it, an 8-pixel margin around and between them, on a light grey 24-bit
// canvas just large enough. Raises EngineError when it would be too large.
void MakePreviewSheet(Raster& sheet, const std::vector<Thumbnail>& thumbnails);

} // namespace vornalis
