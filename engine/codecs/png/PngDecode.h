#pragma once

#include "raster/Raster.h"

#include <cstdint>
#include <vector>

namespace vornalis {

// Decodes a whole PNG file into `page`. Raises EngineError on any failure.
void DecodePng(const std::vector<std::uint8_t>& file, Raster& page);

} // namespace vornalis
