#pragma once

#include "Error.h"

#include <string>

namespace vornalis::batch {

inline constexpr const char* kProgramName = "vornalis-batch";

// Writes one line to standard error in the shape of every error and warning
// the command line writes: "vornalis-batch: <problem>". On a terminal, a
// control character left in the problem (inside a message that carries a
// name) shows as "?"; names the program words itself come quoted (Shown).
void WriteErrorLine(const std::string& problem);

// An engine error in the command line's words: the option for a text the user
// typed ("--gutter: 'abc' は整数ではありません"), the folder, page, spread or file
// by the name the user gave (Shown), then the reason as the engine gives it.
std::string ErrorProblem(const EngineError& error);

} // namespace vornalis::batch
