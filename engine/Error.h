#pragma once

#include <stdexcept>
#include <string>

namespace vornalis {

// The engine's one error type. It carries only the message the user may see;
// callers that need a cause for a log or a terminal keep it in the message.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vornalis
