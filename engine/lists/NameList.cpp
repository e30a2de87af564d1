#include "lists/NameList.h"

#include "Error.h"
#include "lists/BookletPages.h"
#include "lists/IntegerText.h"

namespace vornalis {

std::string ZeroUme(std::int32_t MotoInt, std::int32_t KetaInt) {
    const std::string number = IntToStr(MotoInt);
    const auto padding = static_cast<std::int64_t>(KetaInt) - static_cast<std::int64_t>(number.size());
    if (padding <= 0) {
        return number;
    }
    return std::string(static_cast<std::size_t>(padding), '0') + number;
}

namespace {

// A sheet number padded beyond the longest file name the system accepts could
// never be written, and a huge count would take all memory making the names.
constexpr std::int32_t kMaxDigitCount = 255;
constexpr const char* kTooManyDigitsText = "桁数が大きすぎます";

// The digit count for one rebuild: the typed count when fixed digits are asked
// for, else as many digits as the number of spreads has.
std::int32_t DigitCount(std::size_t spreadCount, const NamingOptions& options) {
    if (options.fixedDigits && !options.digitsText.empty()) {
        const std::int32_t typed =
            AboutSubject({ErrorSubject::Kind::digitsText}, [&] { return StrToInt(options.digitsText); });
        if (typed > kMaxDigitCount) {
            throw EngineError({ErrorSubject::Kind::digitsText}, kTooManyDigitsText);
        }
        return typed;
    }
    return static_cast<std::int32_t>(IntToStr(static_cast<std::int64_t>(spreadCount)).size());
}

} // namespace

std::vector<std::string> BuildNameList(std::size_t pageCount, const NamingOptions& options) {
    const std::size_t spreadCount = pageCount / 2;
    const std::int32_t KetaInt = DigitCount(spreadCount, options);
    const std::string prefix = options.fixedName ? options.prefix : std::string();

    std::vector<std::string> names;
    names.reserve(spreadCount);
    for (std::size_t n = 0; n < spreadCount; ++n) {
        const auto sheetNumber = static_cast<std::int32_t>(SheetOfSpread(n) + 1);
        names.push_back(prefix + ZeroUme(sheetNumber, KetaInt) + (IsBackOfSheet(n) ? "b" : "a"));
    }
    return names;
}

std::size_t SheetSideLength(std::string_view name) {
    if (name.empty() || (name.back() != 'a' && name.back() != 'b')) {
        return 0;
    }
    std::size_t digits = 0;
    while (digits + 1 < name.size() && name[name.size() - 2 - digits] >= '0' &&
           name[name.size() - 2 - digits] <= '9') {
        ++digits;
    }
    return digits == 0 ? 0 : digits + 1;
}

} // namespace vornalis
