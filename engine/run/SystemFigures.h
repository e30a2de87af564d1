#pragma once

#include "run/MemoryBudget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornalis {

// The memory figures of the running process, read from /proc, the control
// group file system and the resource limits. A figure that cannot be read
// is left out.
MemoryFigures ReadMemoryFigures();

// The cores the process may run on.
unsigned CountUsableCores();

// The readers' parsers, each of the text of one file.

// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> ParseMemAvailable(std::string_view meminfo);

// The first number of a text (memory.current, memory.max other than "max",
// the page count at the start of /proc/self/statm).
std::optional<std::uint64_t> ParseLeadingNumber(std::string_view text);

// One control-group level from its memory.max and memory.current; nothing
// when either is no figure.
std::optional<ControlGroupMemory> ParseControlGroupMemory(std::string_view maxText,
                                                          std::string_view currentText);

// Where the process's control group is: the mount point of the control-group
// (version 2) file system, from /proc/self/mountinfo, and the group's folder
// below it, from /proc/self/cgroup; nothing without one.
struct ControlGroupPlace {
    std::string mountPoint;
    std::string folder;
};
std::optional<ControlGroupPlace> FindControlGroup(std::string_view procCgroup, std::string_view mountinfo);

} // namespace vornalis
