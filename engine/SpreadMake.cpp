/*
 * Each of the three functions here raises EngineError with the same text on every call, ignoring
 * all its arguments and returning nothing.
 */
#include "SpreadMake.h"

#include "Error.h"

namespace vornalis {

PagePair PairPages(std::size_t, std::size_t, int) { throw EngineError("not built yet"); }

void ComposeSpread(Raster&, const Raster&, std::int32_t) { throw EngineError("not built yet"); }

void MakeSpread(Raster&, Raster&, const std::vector<std::string>&, const std::string&, std::size_t, int, std::int32_t) { throw EngineError("not built yet"); }

} // namespace vornalis
