/*
 * Tests StrToInt against a table of accepted and rejected texts, run as one named test per case.
 * It then checks the wording of the rejection message and that IntToStr writes plain decimal.
 */
#include "lists/IntegerText.h"
#include "Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vornalis {
namespace {

// One row of the table: name becomes the test's name and text is the input given to StrToInt.
struct ConversionCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> value; // none: the text is rejected
};

class StrToIntCase : public testing::TestWithParam<ConversionCase> {};

TEST_P(StrToIntCase, ConvertsOrRejects) {
    const ConversionCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(StrToInt(c.text), *c.value);
    } else {
        EXPECT_THROW(StrToInt(c.text), EngineError);
    }
}

// Decimal text must fit int32 once leading zeros are dropped. Hex after $, x, X, 0x or 0X is read
// as a 32-bit pattern: $FFFFFFFF is all ones, so −1, and −$FFFFFFFF negates that to 1. Only blanks
// before the sign are allowed.
const ConversionCase kConversionCases[] = {
    {"PlainDecimal", "42", 42},
    {"Zero", "0", 0},
    {"LeadingZeros", "0007", 7},
    {"LeadingBlanks", "   12", 12},
    {"PlusSign", "+5", 5},
    {"MinusSign", "-5", -5},
    {"BlanksThenSign", "  -0012", -12},
    {"MinusZero", "-0", 0},
    {"Int32Max", "2147483647", 2147483647},
    {"Int32Min", "-2147483648", INT32_MIN},
    {"OnePastInt32Max", "2147483648", std::nullopt},
    {"OnePastInt32Min", "-2147483649", std::nullopt},
    {"FarBeyondRange", "99999999999999999999", std::nullopt},
    {"LeadingZerosBeforeMax", "0002147483647", 2147483647},
    {"DollarHex", "$1F", 31},
    {"LowerXHex", "xff", 255},
    {"UpperXHex", "XFF", 255},
    {"ZeroXHex", "0x10", 16},
    {"ZeroUpperXHex", "0X10", 16},
    {"SignedHex", "-$10", -16},
    {"BlanksSignHex", "  +0xA", 10},
    {"HexAllOnesWrapsToMinusOne", "$FFFFFFFF", -1},
    {"HexTopBitWrapsNegative", "0x80000000", INT32_MIN},
    {"HexLargestPositive", "$7FFFFFFF", 2147483647},
    {"NegatedWrappedHex", "-$FFFFFFFF", 1},
    {"NineSignificantHexDigits", "$100000000", std::nullopt},
    {"HexLeadingZerosDoNotCount", "$00000000FFFFFFFF", -1},
    {"HexPrefixAlone", "$", std::nullopt},
    {"ZeroXPrefixAlone", "0x", std::nullopt},
    {"HexWithNonHexDigit", "$1G", std::nullopt},
    {"DoubleZeroBeforeX", "00x1", std::nullopt},
    {"Empty", "", std::nullopt},
    {"OnlyBlank", " ", std::nullopt},
    {"TrailingBlank", "1 ", std::nullopt},
    {"TwoSigns", "+-1", std::nullopt},
    {"SignAlone", "-", std::nullopt},
    {"BlankAfterSign", "- 1", std::nullopt},
    {"LeadingTab", "\t1", std::nullopt},
    {"FullWidthDigits", "\xEF\xBC\x91", std::nullopt},
    {"Fraction", "1.5", std::nullopt},
    {"Grouping", "1,000", std::nullopt},
};

// The lambda names each instantiated test after the case's name field, so those names must stay
// unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(IntegerText, StrToIntCase, testing::ValuesIn(kConversionCases),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(IntegerText, RejectionMessageQuotesTheTextAsGiven) {
    for (const std::string text : {"", " 1 ", "abc", "桁"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EngineError& error) {
            // The text is quoted unchanged, so " 1 " keeps its blanks and an empty text gives two
            // bare quotes.
            EXPECT_EQ(std::string(error.what()), "'" + text + "' は整数ではありません");
        }
    }
}

TEST(IntegerText, IntToStrIsPlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    EXPECT_EQ(IntToStr(-42), "-42");
    // INT32_MIN must print whole, though its magnitude has no positive int32 counterpart.
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

} // namespace
} // namespace vornalis
