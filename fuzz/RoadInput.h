#pragma once

#include "codecs/Formats.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The input of the road target, and the small rasters it composes pages with.
namespace vornalis::fuzz {

// The pixel formats MakeRaster builds: 1, 4 and 8 bits with a colour table,
// 16 bits as 5-5-5 and as 5-6-5 from a file, 24 bits, 32 bits opaque and
// composited over black.
inline constexpr int kRasterForms = 8;

// A raster of that form and size; its pixels and colour table are taken from
// `content` in turn (a fixed pattern when it is empty).
Raster MakeRaster(int form, int width, int height, const std::vector<std::uint8_t>& content);

// A few leading bytes choose how the page file that follows is decoded, the
// right page it is composed with and the gutter between them.
struct RoadInput {
    SpreadFormat pageFormat = SpreadFormat::png;
    int rightForm = 0;
    int rightWidth = 1;  // 1 to 64
    int rightHeight = 1; // 1 to 64
    std::int32_t gutter = 0;
    std::vector<std::uint8_t> pageFile;
};

inline constexpr std::size_t kRoadHeaderSize = 6;

// Any input is a road input: a short header reads as zeros.
RoadInput ReadRoadInput(const std::uint8_t* data, std::size_t size);

// The bytes ReadRoadInput reads back as `input`.
std::vector<std::uint8_t> WriteRoadInput(const RoadInput& input);

} // namespace vornalis::fuzz
