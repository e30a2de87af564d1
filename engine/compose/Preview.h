#pragma once

#include "compose/PageNumbers.h"
#include "lists/Binding.h"
#include "lists/BookletPages.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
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

// What the preview sheet writes under a spread's thumbnail: the spread's name
// with its sheet and side, and under each page as it shows (a turned spread
// shows its right page on the left) that page's number.
struct PreviewLabels {
    std::string spread;
    std::string leftPage;
    std::string rightPage;
    double leftCentre = 0.25; // where the middle of each page lies across the spread, from 0 to 1
    double rightCentre = 0.75;
};

// The labels of spread i of the booklet, named name, whose pages lie as areas
// says, turned by 180 degrees or not: "1a · sheet 1 outside" (a b spread is
// a sheet's inside), followed by " · group 2" when the pages are paired in
// groups of sheetsPerGroup sheets, and each page's reading-order number from
// 1, a blank page's as "7 (blank)".
PreviewLabels LabelSpread(const std::string& name, std::size_t spreadIndex,
                          const std::vector<BookletPage>& booklet, Binding binding,
                          std::size_t sheetsPerGroup, const SpreadAreas& areas, bool turned);

// The labels' size in pixels.
inline constexpr int kPreviewLabelPixels = 14;

// The preview sheet of a booklet from the thumbnails of its spreads in spread
// order, each with its labels: one row per sheet, its a side at the left and
// its b side to the right of it, an 8-pixel margin around and between them,
// the labels in a 40-pixel strip under each thumbnail (the page numbers
// above the spread's own label, each line centred where it belongs and cut to
// the thumbnail's width), on a light grey 24-bit canvas just large enough.
// Raises EngineError when it would be too large, or when the labels and
// thumbnails do not match up.
void MakePreviewSheet(Raster& sheet, const std::vector<Thumbnail>& thumbnails,
                      const std::vector<PreviewLabels>& labels);

} // namespace vornalis
