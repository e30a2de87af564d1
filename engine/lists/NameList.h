#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornalis {

// Decimal text of MotoInt, left-padded with "0" up to KetaInt characters; never truncated.
std::string ZeroUme(std::int32_t MotoInt, std::int32_t KetaInt);

// The naming options as the window's controls hold them.
struct NamingOptions {
    bool fixedName = false;   // "固定ファイル名"
    std::string prefix;       // its prefix text
    bool fixedDigits = false; // "ゼロ埋め桁固定"
    std::string digitsText = "0";
};

// The sheet-side names for pageCount pages: pageCount div 2 entries
// (prefix, zero-padded sheet number, "a" or "b"). Raises EngineError when the
// digit-count text is used and StrToInt rejects it.
std::vector<std::string> BuildNameList(std::size_t pageCount, const NamingOptions& options);

// How many characters at the end of name are a sheet number and side, as the
// names above end ("12a" in "scan12a"); 0 when it does not end so.
std::size_t SheetSideLength(std::string_view name);

} // namespace vornalis
