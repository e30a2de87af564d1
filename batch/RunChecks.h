#pragma once

#include "run/JoinRun.h"

#include <string>

namespace vornalis::batch {

// A run that cannot write anything, for what its folders or names are; the
// problem is shown without the usage, and the run does not start.
struct RunRefusal {
    std::string problem;
};

// Raises RunRefusal for a destination folder text that is empty, names
// nothing, names something that is not a folder, or a folder this process
// cannot write into.
void CheckDestination(const std::string& destFolderText);

// Raises RunRefusal for a spread file name that is not a plain file name (a
// prefix holding "/" makes one) or that is longer than the destination's file
// system allows (a long prefix or many digits make one).
void CheckSpreadNames(const JoinSettings& settings);

} // namespace vornalis::batch
