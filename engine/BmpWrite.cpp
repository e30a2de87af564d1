/*
 * EncodeBmp raises an EngineError on every call and writes nothing to the sink.
 */
#include "BmpWrite.h"

#include "Error.h"

namespace vornalis {

void EncodeBmp(const Raster&, ByteSink&) { throw EngineError("not built yet"); }

} // namespace vornalis
