#pragma once

#include "Error.h"

#include <string>

namespace vornalis::batch {

inline constexpr const char* kProgramName = "vornalis-batch";

// Writes one line to standard error in the shape of every error and warning
// the command line writes: "vornalis-batch: <problem>".
void WriteErrorLine(const std::string& problem);

// An engine error in the command line's words: the option for a text the user
// typed ("--gutter: 'abc' は整数ではありません"), the folder, page, spread or file
// by the name the user gave, then the reason as the engine gives it.
std::string ErrorProblem(const EngineError& error);

} // namespace vornalis::batch
