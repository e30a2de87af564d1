#pragma once

#include "raster/Raster.h"

#include <cstdint>
#include <vector>

namespace vornalis {

// Decodes a whole JPEG file into `page`. Raises EngineError on any failure.
void DecodeJpeg(const std::vector<std::uint8_t>& file, Raster& page);

} // namespace vornalis
