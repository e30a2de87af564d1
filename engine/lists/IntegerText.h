#pragma once

#include <cstdint>
#include <string>

namespace vornalis {

// Text to signed 32-bit integer: leading blanks (U+0020), at most one sign, then
// decimal digits in the 32-bit range or hexadecimal after "$", "x", "X", "0x",
// "0X" (up to 8 significant digits, wrapping at 2^31). Anything else raises
// EngineError "'<text>' は整数ではありません".
std::int32_t StrToInt(const std::string& text);

// Plain decimal text: no leading zeros, no grouping, "-" before negatives.
std::string IntToStr(std::int64_t value);

} // namespace vornalis
