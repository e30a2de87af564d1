#include "JoinRun.h"

#include "Error.h"

namespace vornalis {

std::optional<std::string> JoinRefusal(std::size_t) { throw EngineError("not built yet"); }

std::int32_t GutterWidth(bool, const std::string&) { throw EngineError("not built yet"); }

JoinOutcome RunJoin(const JoinSettings&, std::int32_t, JoinObserver&) { throw EngineError("not built yet"); }

} // namespace vornalis
