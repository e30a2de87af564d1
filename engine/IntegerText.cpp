/*
 * StrToInt and IntToStr each raise an EngineError on every call and return nothing.
 */
#include "IntegerText.h"

#include "Error.h"

namespace vornalis {

std::int32_t StrToInt(const std::string&) { throw EngineError("not built yet"); }

std::string IntToStr(std::int64_t) { throw EngineError("not built yet"); }

} // namespace vornalis
