#pragma once

#include "codecs/ByteSink.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a BMP file. Raises EngineError on failure.
void EncodeBmp(const Raster& spread, ByteSink& out);

} // namespace vornalis
