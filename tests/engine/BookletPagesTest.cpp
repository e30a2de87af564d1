#include "lists/BookletPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornalis {
namespace {

using Booklet = std::vector<BookletPage>;
constexpr BookletPage kBlank = std::nullopt;

TEST(PadPages, BlanksGoAfterTheLastPageOrJustBeforeItUpToAMultipleOfFour) {
    struct Case {
        std::size_t pageCount;
        PagePadding padding;
        Booklet booklet;
    };
    const Case cases[] = {
        {0, PagePadding::End, {}},
        {0, PagePadding::BeforeLast, {}},
        {1, PagePadding::End, {0, kBlank, kBlank, kBlank}},
        {1, PagePadding::BeforeLast, {kBlank, kBlank, kBlank, 0}},
        {2, PagePadding::End, {0, 1, kBlank, kBlank}},
        {2, PagePadding::BeforeLast, {0, kBlank, kBlank, 1}},
        {3, PagePadding::End, {0, 1, 2, kBlank}},
        {3, PagePadding::BeforeLast, {0, 1, kBlank, 2}},
        {4, PagePadding::End, {0, 1, 2, 3}},
        {4, PagePadding::BeforeLast, {0, 1, 2, 3}},
        {6, PagePadding::End, {0, 1, 2, 3, 4, 5, kBlank, kBlank}},
        {6, PagePadding::BeforeLast, {0, 1, 2, 3, 4, kBlank, kBlank, 5}},
        {9, PagePadding::BeforeLast, {0, 1, 2, 3, 4, 5, 6, 7, kBlank, kBlank, kBlank, 8}},
        // Without padding the pages stay as they are, whatever their count.
        {6, PagePadding::None, {0, 1, 2, 3, 4, 5}},
        {0, PagePadding::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageCount) + " pages, padding " + std::to_string(int(c.padding)));
        EXPECT_EQ(PadPages(c.pageCount, c.padding), c.booklet);
    }
}

TEST(PaddedPageCount, CountsThePagesPadPagesGives) {
    for (const PagePadding padding : {PagePadding::None, PagePadding::End, PagePadding::BeforeLast}) {
        for (std::size_t count = 0; count < 10; ++count) {
            EXPECT_EQ(PaddedPageCount(count, padding), PadPages(count, padding).size()) << count;
        }
    }
}

TEST(SheetOfSpread, SpreadsPairUpIntoTheFrontAndBackOfASheet) {
    const std::pair<std::size_t, bool> sheets[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}};
    for (std::size_t spread = 0; spread < std::size(sheets); ++spread) {
        EXPECT_EQ(SheetOfSpread(spread), sheets[spread].first) << spread;
        EXPECT_EQ(IsBackOfSheet(spread), sheets[spread].second) << spread;
    }
}

TEST(FrontAndBackSpreads, FrontsInSheetOrderBacksInTheOrderAsked) {
    using Spreads = std::vector<std::size_t>;
    EXPECT_EQ(SpreadsInOrder(4), (Spreads{0, 1, 2, 3}));
    EXPECT_EQ(FrontSpreads(6), (Spreads{0, 2, 4}));
    EXPECT_EQ(BackSpreads(6, BackOrder::same), (Spreads{1, 3, 5}));
    EXPECT_EQ(BackSpreads(6, BackOrder::reverse), (Spreads{5, 3, 1}));
    EXPECT_TRUE(FrontSpreads(0).empty());
    EXPECT_TRUE(BackSpreads(0, BackOrder::reverse).empty());
}

TEST(BookletPageText, IsTheListedNameOrBlank) {
    const std::vector<std::string> pageList{"cover.png", "back.jpg"};
    EXPECT_EQ(BookletPageText(pageList, 1), "back.jpg");
    EXPECT_EQ(BookletPageText(pageList, kBlank), "(blank)");
}

TEST(PairPages, EightPagesPairAsTheBindingTableSays) {
    struct Case {
        const char* name;
        Binding binding;
        std::vector<PagePair> spreads;
    };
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
