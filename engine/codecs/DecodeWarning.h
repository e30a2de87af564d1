#pragma once

#include <optional>
#include <string>

namespace vornalis {

// What a decoder had to mend in a file it still decoded (data cut short or
// damaged, filled in), in the decoder's words; nothing for a whole file.
using DecodeWarning = std::optional<std::string>;

} // namespace vornalis
