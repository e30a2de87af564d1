/*
 * Checks the booklet page-list functions: padding to a multiple of four, arranging split and blank
 * pages, pairing pages into spreads within sheet groups, front and back spread order, wide-page
 * detection and warnings for split halves that do not face each other. Pages and Words convert
 * between a compact word notation and vectors of BookletPage, so expected booklets can be written
 * as strings. Words drops the overlap, so cases that care about it compare vectors directly. Most
 * tests are table-driven, and SCOPED_TRACE or a streamed message names the failing case.
 */
#include "lists/BookletPages.h"
#include "lists/Signatures.h"
#include "lists/WidePages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Booklet = std::vector<BookletPage>;

// A booklet written as words: a page-list index for a whole page, the index
// with R or L for its right or left half, "_" for a blank page.
Booklet Pages(const std::string& text, std::int32_t overlap = 0) {
    Booklet booklet;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == "_") {
            booklet.push_back(BookletPage::Blank());
            continue;
        }
        // std::stoul reads the leading digits and stops at R or L, so "12R" gives 12. A word with
        // no leading digit throws std::invalid_argument.
        const std::size_t file = std::stoul(word);
        // Only the last character picks the part. Any other ending, including a digit, makes a
        // whole page.
        switch (word.back()) {
        case 'R':
            // The overlap goes only on halves. Whole pages are built without it, which the overlap
            // check in ArrangePages relies on.
            booklet.push_back(BookletPage::Half(file, PagePart::rightHalf, overlap));
            break;
        case 'L':
            booklet.push_back(BookletPage::Half(file, PagePart::leftHalf, overlap));
            break;
        default:
            booklet.push_back(BookletPage::Whole(file));
        }
    }
    return booklet;
}

// Writes "_" for a page with no file, and otherwise the file index followed by R or L for a half.
std::string Words(const Booklet& booklet) {
    std::string text;
    for (const BookletPage& page : booklet) {
        // Puts single spaces between words and none before the first, so an empty booklet gives
        // "".
        text += text.empty() ? "" : " ";
        if (!page.file) {
            text += "_";
            continue;
        }
        text += std::to_string(*page.file);
        text += page.part == PagePart::rightHalf ? "R" : page.part == PagePart::leftHalf ? "L" : "";
    }
    return text;
}

TEST(PadPages, BlanksGoAfterTheLastPageOrJustBeforeItUpToAMultipleOfFour) {
    struct Case {
        std::size_t pageCount;
        PagePadding padding;
        std::string booklet;
    };
    // Padding rounds the count up to the next multiple of four. For example, 6 pages with
    // BeforeLast become 8, and the two blanks go between pages 4 and 5 so that page 5 stays last.
    // 9 pages become 12, with three blanks before page 8.
    const Case cases[] = {
        {0, PagePadding::End, ""},
        {0, PagePadding::BeforeLast, ""},
        {1, PagePadding::End, "0 _ _ _"},
        {1, PagePadding::BeforeLast, "_ _ _ 0"},
        {2, PagePadding::End, "0 1 _ _"},
        {2, PagePadding::BeforeLast, "0 _ _ 1"},
        {3, PagePadding::End, "0 1 2 _"},
        {3, PagePadding::BeforeLast, "0 1 _ 2"},
        {4, PagePadding::End, "0 1 2 3"},
        {4, PagePadding::BeforeLast, "0 1 2 3"},
        {6, PagePadding::End, "0 1 2 3 4 5 _ _"},
        {6, PagePadding::BeforeLast, "0 1 2 3 4 _ _ 5"},
        {9, PagePadding::BeforeLast, "0 1 2 3 4 5 6 7 _ _ _ 8"},
        // Without padding the pages stay as they are, whatever their count.
        {6, PagePadding::None, "0 1 2 3 4 5"},
        {0, PagePadding::None, ""},
    };
    for (const Case& c : cases) {
        // The padding is printed as its integer value because the enum has no text form.
        SCOPED_TRACE(std::to_string(c.pageCount) + " pages, padding " + std::to_string(int(c.padding)));
        EXPECT_EQ(Words(PadPages(c.pageCount, c.padding)), c.booklet);
    }
}

TEST(PaddedPageCount, CountsThePagesPadPagesGives) {
    for (const PagePadding padding : {PagePadding::None, PagePadding::End, PagePadding::BeforeLast}) {
        // Counts 0 to 9 cover zero and every remainder modulo four in each padding mode.
        for (std::size_t count = 0; count < 10; ++count) {
            EXPECT_EQ(PaddedPageCount(count, padding), PadPages(count, padding).size()) << count;
        }
    }
}

// Halves come in reading order, blanks go before a page's first half, and
// both count for the padding like any page.
TEST(ArrangePages, SplitsWidePagesInsertsBlanksAndPadsTheResult) {
    struct Case {
        std::string name;
        std::size_t pageCount;
        PageArrangement arrangement;
        Binding binding;
        std::string booklet;
    };
    // Each arrangement lists the pages to split, the overlap, the pages that get a blank before
    // them (a repeated index gives two blanks) and the padding. For example, in "halves pad like
    // pages" the split page 2 makes 5 entries, which pad to 8 with three blanks. In "padding
    // before a split last page" the blanks go before 3R, so both halves stay at the end.
    const Case cases[] = {
        {"right binding: right half first", 3, {{1}, 0, {}, PagePadding::None}, Binding::right, "0 1R 1L 2"},
        {"left binding: left half first", 3, {{1}, 0, {}, PagePadding::None}, Binding::left, "0 1L 1R 2"},
        {"blank before a page", 4, {{}, 0, {2}, PagePadding::None}, Binding::right, "0 1 _ 2 3"},
        {"blank before a split page", 3, {{1}, 0, {1}, PagePadding::None}, Binding::right, "0 _ 1R 1L 2"},
        {"two blanks before one page", 2, {{}, 0, {1, 1}, PagePadding::None}, Binding::right, "0 _ _ 1"},
        {"blank before the first page", 3, {{}, 0, {0}, PagePadding::End}, Binding::right, "_ 0 1 2"},
        {"halves pad like pages", 4, {{2}, 0, {}, PagePadding::End}, Binding::right, "0 1 2R 2L 3 _ _ _"},
        {"inserted blanks pad like pages", 3, {{}, 0, {1}, PagePadding::End}, Binding::right, "0 _ 1 2"},
        {"padding before a split last page",
         4,
         {{3}, 0, {}, PagePadding::BeforeLast},
         Binding::right,
         "0 1 2 _ _ _ 3R 3L"},
        {"padding after inserted blanks",
         5,
         {{}, 0, {4}, PagePadding::BeforeLast},
         Binding::left,
         "0 1 2 3 _ _ _ 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Words(ArrangePages(c.pageCount, c.arrangement, c.binding)), c.booklet);
    }
    // The overlap of 7 is carried by both halves of page 0. Pages passes 7 along too, but it gives
    // it only to halves, so the whole page 1 matches with an overlap of 0.
    const Booklet overlapping = ArrangePages(2, {{0}, 7, {}, PagePadding::None}, Binding::right);
    EXPECT_EQ(overlapping, Pages("0R 0L 1", 7));
    EXPECT_EQ(overlapping[2].overlap, 0) << "a whole page carries no overlap";
}

TEST(SheetOfSpread, SpreadsPairUpIntoTheFrontAndBackOfASheet) {
    // Spread 2k is the front of sheet k and spread 2k + 1 is its back. For example, spread 3 is
    // the back of sheet 1.
    const std::pair<std::size_t, bool> sheets[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}};
    for (std::size_t spread = 0; spread < std::size(sheets); ++spread) {
        EXPECT_EQ(SheetOfSpread(spread), sheets[spread].first) << spread;
        EXPECT_EQ(IsBackOfSheet(spread), sheets[spread].second) << spread;
    }
}

TEST(FrontAndBackSpreads, FrontsInSheetOrderBacksInTheOrderAsked) {
    using Spreads = std::vector<std::size_t>;
    EXPECT_EQ(SpreadsInOrder(4), (Spreads{0, 1, 2, 3}));
    // The fronts are the even spreads. The backs are the odd ones, either ascending or reversed
    // (5, 3, 1 for six spreads).
    EXPECT_EQ(FrontSpreads(6), (Spreads{0, 2, 4}));
    EXPECT_EQ(BackSpreads(6, BackOrder::same), (Spreads{1, 3, 5}));
    EXPECT_EQ(BackSpreads(6, BackOrder::reverse), (Spreads{5, 3, 1}));
    EXPECT_TRUE(FrontSpreads(0).empty());
    EXPECT_TRUE(BackSpreads(0, BackOrder::reverse).empty());
}

TEST(BookletPageText, IsTheListedNameItsHalfOrBlank) {
    const std::vector<std::string> pageList{"cover.png", "back.jpg"};
    EXPECT_EQ(BookletPageText(pageList, BookletPage::Whole(1)), "back.jpg");
    EXPECT_EQ(BookletPageText(pageList, BookletPage::Blank()), "(blank)");
    EXPECT_EQ(BookletPageText(pageList, BookletPage::Half(0, PagePart::rightHalf, 5)),
              "cover.png (right half)");
    EXPECT_EQ(BookletPageText(pageList, BookletPage::Half(0, PagePart::leftHalf, 0)),
              "cover.png (left half)");
}

TEST(FindPageFile, FindsTheExactName) {
    const std::vector<std::string> pageList{"p1.png", "p2.png", "P2.png"};
    // The match is case-sensitive: "p2.png" and "P2.png" are told apart, and the index of the
    // exact match is returned.
    EXPECT_EQ(FindPageFile(pageList, "P2.png"), 2u);
    EXPECT_EQ(FindPageFile(pageList, "p1.png"), 0u);
    EXPECT_EQ(FindPageFile(pageList, "p3.png"), std::nullopt);
    // A name without its extension does not match, and neither does the empty name.
    EXPECT_EQ(FindPageFile(pageList, "p1"), std::nullopt);
    EXPECT_EQ(FindPageFile(pageList, ""), std::nullopt);
}

// Sixteen pages (0 to 15) in groups of 1, 2 and 3 sheets, worked by hand as
// left | right per spread, with the group of each spread counted from 0.
TEST(PlaceSpread, SixteenPagesPairWithinTheirGroups) {
    struct Spread {
        std::size_t left;
        std::size_t right;
        std::size_t group;
    };
    struct Case {
        std::size_t sheetsPerGroup;
        Binding binding;
        std::vector<Spread> spreads;
    };
    // Worked example with one sheet per group and right binding: group 0 holds pages 0 to 3, so
    // its front spread is 0 | 3 and its back is 2 | 1. Left binding swaps the sides. With two
    // sheets a group has 8 pages, and its outer spread is 0 | 7.
    const Case cases[] = {
        {1,
         Binding::right,
         {{0, 3, 0}, {2, 1, 0}, {4, 7, 1}, {6, 5, 1}, {8, 11, 2}, {10, 9, 2}, {12, 15, 3}, {14, 13, 3}}},
        {1,
         Binding::left,
         {{3, 0, 0}, {1, 2, 0}, {7, 4, 1}, {5, 6, 1}, {11, 8, 2}, {9, 10, 2}, {15, 12, 3}, {13, 14, 3}}},
        {2,
         Binding::right,
         {{0, 7, 0}, {6, 1, 0}, {2, 5, 0}, {4, 3, 0}, {8, 15, 1}, {14, 9, 1}, {10, 13, 1}, {12, 11, 1}}},
        {2,
         Binding::left,
         {{7, 0, 0}, {1, 6, 0}, {5, 2, 0}, {3, 4, 0}, {15, 8, 1}, {9, 14, 1}, {13, 10, 1}, {11, 12, 1}}},
        // Three sheets take 12 pages; the last group is the 4 left over.
        {3,
         Binding::right,
         {{0, 11, 0}, {10, 1, 0}, {2, 9, 0}, {8, 3, 0}, {4, 7, 0}, {6, 5, 0}, {12, 15, 1}, {14, 13, 1}}},
        {3,
         Binding::left,
         {{11, 0, 0}, {1, 10, 0}, {9, 2, 0}, {3, 8, 0}, {7, 4, 0}, {5, 6, 0}, {15, 12, 1}, {13, 14, 1}}},
        // No groups, or groups larger than the booklet: one saddle-stitched booklet.
        {0,
         Binding::right,
         {{0, 15, 0}, {14, 1, 0}, {2, 13, 0}, {12, 3, 0}, {4, 11, 0}, {10, 5, 0}, {6, 9, 0}, {8, 7, 0}}},
        {5,
         Binding::left,
         {{15, 0, 0}, {1, 14, 0}, {13, 2, 0}, {3, 12, 0}, {11, 4, 0}, {5, 10, 0}, {9, 6, 0}, {7, 8, 0}}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.spreads.size(); ++i) {
            SCOPED_TRACE(std::to_string(c.sheetsPerGroup) + " sheets a group, " +
                         (c.binding == Binding::right ? "right" : "left") + " binding, spread " +
                         std::to_string(i));
            // The booklet is fixed at 16 pages. Only the group size, spread index and binding
            // vary.
            const SpreadPlace place = PlaceSpread(16, c.sheetsPerGroup, i, c.binding);
            EXPECT_EQ(place.pages.left, c.spreads[i].left);
            EXPECT_EQ(place.pages.right, c.spreads[i].right);
            EXPECT_EQ(place.group, c.spreads[i].group);
        }
    }
}

// Creep counts sheets within a group: its innermost sheet moves most.
TEST(PlaceSpread, CountsSheetsWithinTheirGroup) {
    struct Case {
        std::size_t sheetsPerGroup;
        std::vector<std::pair<std::size_t, std::size_t>>
            sheets; // sheet in group, sheets in group, per spread
    };
    // 20 pages make 5 sheets and each sheet gives two spreads. With 3 sheets per group, the 2
    // sheets left over form a group of 2. With 2 per group the groups are 2, 2 and 1. With 0 all 5
    // sheets form one group.
    const Case cases[] = {
        {3, {{0, 3}, {0, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {0, 2}, {0, 2}, {1, 2}, {1, 2}}},
        {2, {{0, 2}, {0, 2}, {1, 2}, {1, 2}, {0, 2}, {0, 2}, {1, 2}, {1, 2}, {0, 1}, {0, 1}}},
        {0, {{0, 5}, {0, 5}, {1, 5}, {1, 5}, {2, 5}, {2, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 5}}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.sheets.size(); ++i) {
            const SpreadPlace place = PlaceSpread(20, c.sheetsPerGroup, i, Binding::right);
            EXPECT_EQ(place.sheet, c.sheets[i].first) << c.sheetsPerGroup << " sheets a group, spread " << i;
            EXPECT_EQ(place.groupSheets, c.sheets[i].second)
                << c.sheetsPerGroup << " sheets a group, spread " << i;
        }
    }
}

TEST(FindWidePages, FindsPagesAtLeastOneAndAHalfTimesAsWideAsTheMedian) {
    using Sizes = std::vector<std::optional<PageSize>>;
    struct Case {
        std::string name;
        Sizes sizes;
        std::vector<std::size_t> wide;
    };
    const PageSize page{1000, 1400};
    // Wideness is judged by width-to-height ratio against the median ratio. Page has a ratio of
    // about 0.714, so 2000 x 1400 is twice that. 3000 x 4200 has the same ratio as page, while
    // 1000 x 700 is twice it.
    const Case cases[] = {
        {"a double page among single ones", {page, page, PageSize{2000, 1400}, page}, {2}},
        {"exactly 1.5 times is wide", {page, PageSize{1500, 1400}, page}, {1}},
        {"just under 1.5 times is not", {page, PageSize{1499, 1400}, page}, {}},
        {"the ratio counts, not the width", {page, PageSize{3000, 4200}, PageSize{1000, 700}}, {2}},
        {"no wide page", {page, page, page, page}, {}},
        {"one page is its own median", {PageSize{2000, 1400}}, {}},
        // The median of 0.5, 1, 2 and 2 is 1.5: 2 is not 2.25 or more.
        {"half wide: the mean of the middle two",
         {PageSize{500, 1000}, PageSize{1000, 1000}, PageSize{2000, 1000}, PageSize{2000, 1000}},
         {}},
        {"unknown sizes count for nothing",
         {std::nullopt, page, std::nullopt, PageSize{2000, 1400}, page},
         {3}},
        {"sizes no page has count for nothing",
         {PageSize{0, 1400}, page, PageSize{-5, 10}, page, PageSize{2000, 1400}},
         {4}},
        {"no known size", {std::nullopt, std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        // Unknown sizes and sizes with no positive width are left out of the median, but the
        // results still index the original list, as {3} and {4} show.
        EXPECT_EQ(FindWidePages(c.sizes), c.wide) << c.name;
    }
}

// Reading pages 2k and 2k + 1 face each other; the booklet's first page is reading page 1.
TEST(FindUnfacedSpreads, WarnsOfHalvesThatDoNotFaceEachOther) {
    struct Case {
        std::string name;
        std::string booklet;
        std::vector<std::pair<std::size_t, std::size_t>> unfaced; // file, first half's reading page
    };
    // A half's reading page is its booklet position plus one. In "0 1 2 3 4R 4L 5 _", 4R lands on
    // reading page 5 and 4L on 6, which are not a 2k, 2k + 1 pair. One blank moves them to 6 and
    // 7, which face. 0R on reading page 1 has no page 0 to face.
    const Case cases[] = {
        {"first half on reading page 4", "0 1 2 3R 3L 4 5 6", {}},
        {"first half on reading page 5", "0 1 2 3 4R 4L 5 _", {{4, 5}}},
        {"one blank makes them face", "0 1 2 3 _ 4R 4L 5", {}},
        {"left binding alike", "0 1 2 3 4L 4R 5 _", {{4, 5}}},
        {"the cover cannot face", "0R 0L 1 2", {{0, 1}}},
        {"two spreads in a row", "0 1 2R 2L 3R 3L 4 5", {{2, 3}, {3, 5}}},
        {"whole pages only", "0 1 2 3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::size_t, std::size_t>> found;
        // Pages is called with its default overlap of 0, since facing depends only on positions.
        for (const UnfacedSpread& spread : FindUnfacedSpreads(Pages(c.booklet))) {
            found.emplace_back(spread.file, spread.firstReadingPage);
        }
        EXPECT_EQ(found, c.unfaced);
    }
}

TEST(PairPages, EightPagesPairAsTheBindingTableSays) {
    struct Case {
        const char* name;
        Binding binding;
        std::vector<PagePair> spreads;
    };
    // For 8 pages these are the same pairs that PlaceSpread gives for one group of two sheets.
    const Case cases[] = {
        {"right", Binding::right, {{0, 7}, {6, 1}, {2, 5}, {4, 3}}},
        {"left", Binding::left, {{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.spreads.size(); ++i) {
            const PagePair pair = PairPages(8, i, c.binding);
            EXPECT_EQ(pair.left, c.spreads[i].left) << c.name << " binding, spread " << i;
            EXPECT_EQ(pair.right, c.spreads[i].right) << c.name << " binding, spread " << i;
        }
    }
}

} // namespace
} // namespace vornalis
