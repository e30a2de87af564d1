#pragma once

#include "codecs/DecodeWarning.h"
#include "raster/Raster.h"

#include <cstdint>
#include <vector>

namespace vornalis {

// Decodes a whole JPEG file into `page`, and tells what the decoder warned
// of: a file cut short or with damaged data is decoded as far as it goes,
// the rest filled in. Raises EngineError on any failure.
DecodeWarning DecodeJpeg(const std::vector<std::uint8_t>& file, Raster& page);

} // namespace vornalis
