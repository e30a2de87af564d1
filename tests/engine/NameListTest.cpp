/*
 * Checks how sheet file names are made. Numbers are padded with zeros to a width that follows the
 * number of spreads, or to a fixed width when one is set. Each sheet gets an a and a b name, with
 * an optional prefix in front. The tests also cover rejected digit texts and measure the trailing
 * sheet number and side of a name.
 */
#include "lists/NameList.h"
#include "Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornalis {
namespace {

using Names = std::vector<std::string>;

// The width counts the whole text, so a minus sign uses up one of the places.
TEST(NameList, ZeroUmePadsAndNeverTruncates) {
    EXPECT_EQ(ZeroUme(7, 3), "007");
    EXPECT_EQ(ZeroUme(12, 1), "12");
    EXPECT_EQ(ZeroUme(5, 0), "5");
    EXPECT_EQ(ZeroUme(5, -3), "5");
    EXPECT_EQ(ZeroUme(123, 3), "123");
    // Zeros go in front of the minus sign: "-5" padded to three places becomes "0-5".
    EXPECT_EQ(ZeroUme(-5, 3), "0-5");
    EXPECT_EQ(ZeroUme(-5, 2), "-5");
}

NamingOptions FixedName(const std::string& prefix) {
    NamingOptions options;
    options.fixedName = true;
    options.prefix = prefix;
    return options;
}

NamingOptions FixedDigits(const std::string& digitsText) {
    NamingOptions options;
    options.fixedDigits = true;
    options.digitsText = digitsText;
    return options;
}

// One name is made per spread, that is pages / 2, and each sheet number covers two of them. The
// width is the digit count of the spread total: 8 pages make 4 spreads and one digit, and 20 pages
// make 10 spreads and two digits.
TEST(NameList, DigitsFollowTheNumberOfSpreads) {
    EXPECT_EQ(BuildNameList(8, {}), (Names{"1a", "1b", "2a", "2b"}));
    EXPECT_EQ(BuildNameList(20, {}),
              (Names{"01a", "01b", "02a", "02b", "03a", "03b", "04a", "04b", "05a", "05b"}));
    const Names twentyFour = BuildNameList(24, {});
    ASSERT_EQ(twentyFour.size(), 12u);
    EXPECT_EQ(twentyFour.front(), "01a");
    EXPECT_EQ(twentyFour[2], "02a");
    EXPECT_EQ(twentyFour.back(), "06b");
}

// Halving rounds down, so 5 pages make two names and one page makes none.
TEST(NameList, OddAndTinyPageCountsGiveHalfAsManyNames) {
    EXPECT_EQ(BuildNameList(5, {}), (Names{"1a", "1b"}));
    EXPECT_TRUE(BuildNameList(1, {}).empty());
    EXPECT_TRUE(BuildNameList(0, {}).empty());
}

TEST(NameList, PrefixAndFixedDigitsTogether) {
    NamingOptions options = FixedName("scan");
    options.fixedDigits = true;
    options.digitsText = "3";
    const Names names = BuildNameList(24, options);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "scan001a");
    EXPECT_EQ(names[1], "scan001b");
    EXPECT_EQ(names[11], "scan006b");
}

TEST(NameList, PrefixIsUsedAsTyped) {
    EXPECT_EQ(BuildNameList(4, FixedName(" 表紙 ")), (Names{" 表紙 1a", " 表紙 1b"}));
}

TEST(NameList, PrefixIgnoredUnlessBoxCheckedAndTextGiven) {
    NamingOptions unchecked;
    unchecked.prefix = "scan";
    EXPECT_EQ(BuildNameList(4, unchecked), (Names{"1a", "1b"}));
    // A checked box with empty text adds nothing.
    EXPECT_EQ(BuildNameList(4, FixedName("")), (Names{"1a", "1b"}));
}

TEST(NameList, DigitCountZeroAddsNoPadding) {
    const Names names = BuildNameList(24, FixedDigits("0"));
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "1a");
    EXPECT_EQ(names.back(), "6b");
}

TEST(NameList, SmallDigitCountTruncatesNothing) {
    // 152 pages make 76 names, and sheet 10 first appears at index 18.
    const Names names = BuildNameList(152, FixedDigits("1"));
    ASSERT_EQ(names.size(), 76u);
    EXPECT_EQ(names[0], "1a");
    EXPECT_EQ(names[1], "1b");
    EXPECT_EQ(names[18], "10a");
    EXPECT_EQ(names[75], "38b");
}

TEST(NameList, DigitTextIgnoredUnlessBoxCheckedAndTextGiven) {
    NamingOptions unchecked;
    unchecked.digitsText = "4";
    EXPECT_EQ(BuildNameList(4, unchecked), (Names{"1a", "1b"}));
    EXPECT_EQ(BuildNameList(4, FixedDigits("")), (Names{"1a", "1b"}));
    // "$3" is accepted and gives three digits.
    EXPECT_EQ(BuildNameList(4, FixedDigits("$3")), (Names{"001a", "001b"}));
}

TEST(NameList, RejectedDigitTextRaises) {
    // A trailing space is rejected, and so is a count too large to read.
    EXPECT_THROW(BuildNameList(8, FixedDigits("2 ")), EngineError);
    EXPECT_THROW(BuildNameList(8, FixedDigits("99999999999")), EngineError);
    // The digit count is read before any name is made, even when there are none.
    EXPECT_THROW(BuildNameList(0, FixedDigits("x")), EngineError);
    try {
        BuildNameList(8, FixedDigits("x"));
    } catch (const EngineError& error) {
        EXPECT_EQ(error.Reason(), "'x' は整数ではありません");
        EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::digitsText);
    }
}

TEST(NameList, DigitCountBeyondTheLongestFileNameRaises) {
    // 255 digits plus the side letter make a 256-character name. This is the widest accepted; 256
    // and above raise the error checked below.
    EXPECT_EQ(BuildNameList(4, FixedDigits("255"))[0].size(), 256u);
    for (const char* text : {"256", "99999999", "2147483647"}) {
        try {
            BuildNameList(4, FixedDigits(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const EngineError& error) {
            EXPECT_STREQ(error.what(), "桁数が大きすぎます") << text;
            EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::digitsText) << text;
        }
    }
}

// The names above, and names of other runs, end in a sheet number and side.
TEST(NameList, SheetSideLengthCountsTheNumberAndSideAtTheEnd) {
    // The length counts trailing digits plus a lowercase a or b. Names without digits, with
    // another letter, or with anything after the side give 0.
    const std::pair<const char*, std::size_t> cases[] = {
        {"1a", 2}, {"2b", 2}, {"scan012b", 4}, {"vol2 10a", 3}, {"001a", 4},   {"a", 0},
        {"12", 0}, {"1c", 0}, {"1A", 0},       {"", 0},         {"1a.png", 0},
    };
    for (const auto& [name, length] : cases) {
        EXPECT_EQ(SheetSideLength(name), length) << name;
    }
    // Names without a prefix are made up entirely of number and side.
    for (const std::string& name : BuildNameList(40, FixedDigits("3"))) {
        EXPECT_EQ(SheetSideLength(name), name.size()) << name;
    }
}

} // namespace
} // namespace vornalis
