#include "lists/IntegerText.h"

#include "Error.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vornalis {

namespace {

constexpr std::uint64_t kInt32Limit = 0x80000000u; // 2^31
constexpr std::size_t kMaxSignificantHexDigits = 8;

std::optional<unsigned> HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

// Length of the hexadecimal prefix at the start of digits ("$", "x", "X", "0x",
// "0X"), or 0 when there is none.
std::size_t HexPrefixLength(std::string_view digits) {
    if (digits.starts_with('$') || digits.starts_with('x') || digits.starts_with('X')) {
        return 1;
    }
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        return 2;
    }
    return 0;
}

// Up to 8 significant hexadecimal digits; the 32-bit pattern they give, so
// values of 2^31 and above read as negative.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::size_t significant = 0;
    for (const char c : digits) {
        const auto digit = HexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        if (value != 0 || *digit != 0) {
            ++significant;
        }
        if (significant > kMaxSignificantHexDigits) {
            return std::nullopt;
        }
        value = value << 4 | *digit;
    }
    return value;
}

// The magnitude of a decimal number, refused once it passes 2^31 (the largest
// magnitude any signed 32-bit value has).
std::optional<std::uint64_t> ParseDecimalMagnitude(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > kInt32Limit) {
            return std::nullopt;
        }
    }
    return magnitude;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (const auto prefixLength = HexPrefixLength(text); prefixLength != 0) {
        const auto pattern = ParseHex(text.substr(prefixLength));
        if (!pattern) {
            return std::nullopt;
        }
        // The sign applies to the wrapped value, in 32-bit arithmetic.
        return static_cast<std::int32_t>(negative ? 0u - *pattern : *pattern);
    }
    const auto magnitude = ParseDecimalMagnitude(text);
    if (!magnitude || (!negative && *magnitude == kInt32Limit)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                              : static_cast<std::int64_t>(*magnitude));
}

} // namespace

std::int32_t StrToInt(const std::string& text) {
    if (const auto value = ParseInteger(text)) {
        return *value;
    }
    throw EngineError("'" + text + "' は整数ではありません");
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

} // namespace vornalis
