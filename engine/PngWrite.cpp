/*
 * EncodePng raises an EngineError on every call and writes nothing to the sink.
 */
#include "PngWrite.h"

#include "Error.h"

namespace vornalis {

void EncodePng(const Raster&, ByteSink&) { throw EngineError("not built yet"); }

} // namespace vornalis
