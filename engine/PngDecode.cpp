/*
 * DecodePng raises an EngineError on every call and fills no raster.
 */
#include "PngDecode.h"

#include "Error.h"

namespace vornalis {

void DecodePng(const std::vector<std::uint8_t>&, Raster&) { throw EngineError("not built yet"); }

} // namespace vornalis
