#pragma once

#include "codecs/ByteSink.h"
#include "codecs/Resolution.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a BMP file. With a resolution given, the file records
// it in both pixels-per-metre fields; without, it records none. Raises EngineError on failure.
void EncodeBmp(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch = {});

} // namespace vornalis
