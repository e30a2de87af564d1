#pragma once

#include <string>

namespace vornalis {

// An error's reason as the window's error display shows it: with a "." appended when
// the last character's code is above that of "." (as every Japanese message's is).
std::string ErrorDisplayText(const std::string& message);

} // namespace vornalis
