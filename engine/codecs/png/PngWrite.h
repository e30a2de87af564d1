#pragma once

#include "codecs/ByteSink.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a PNG file. Raises EngineError on failure.
void EncodePng(const Raster& spread, ByteSink& out);

} // namespace vornalis
