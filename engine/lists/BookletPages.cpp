/*
 * Lays out booklet pages and spreads. ArrangePages builds the reading order from page-list
 * indices: it inserts blanks and splits pages into halves, then pads the count to a multiple of 4,
 * and PadPages is its plain case. PairPages, SheetOfSpread and the spread lists map spread indices
 * to sheets and sides for printing, and the text helpers name pages for display.
 */
#include "lists/BookletPages.h"

#include <algorithm>

namespace vornalis {

namespace {

bool Contains(const std::vector<std::size_t>& indices, std::size_t k) {
    return std::find(indices.begin(), indices.end(), k) != indices.end();
}

// The two halves of page k in reading order.
void AppendHalves(std::vector<BookletPage>& pages, std::size_t k, std::int32_t overlap, Binding binding) {
    const PagePart first = binding == Binding::right ? PagePart::rightHalf : PagePart::leftHalf;
    const PagePart second = binding == Binding::right ? PagePart::leftHalf : PagePart::rightHalf;
    pages.push_back(BookletPage::Half(k, first, overlap));
    pages.push_back(BookletPage::Half(k, second, overlap));
}

// Where the last page file begins in the booklet: its only page, or its first half.
std::vector<BookletPage>::iterator StartOfLastFile(std::vector<BookletPage>& pages) {
    auto last = pages.end() - 1;
    // Steps back only when the last entry is a half and the entry before it belongs to the same
    // file, so that padding goes before both halves.
    if (last != pages.begin() && last->part != PagePart::whole && (last - 1)->file == last->file) {
        --last;
    }
    return last;
}

} // namespace

std::size_t PaddedPageCount(std::size_t pageCount, PagePadding padding) {
    // Example: 10 pages pad to 12, and 0 pages stay 0 because 0 % 4 is 0.
    if (padding == PagePadding::None || pageCount % 4 == 0) {
        return pageCount;
    }
    return pageCount + 4 - pageCount % 4;
}

PagePair PairPages(std::size_t FileCount, std::size_t spreadIndex, Binding binding) {
    // Example: with 8 files, spread 2 and right binding, the partner is 5 and the spread is even,
    // so page 2 goes left, giving {2, 5}; under left binding the result is {5, 2}.
    const std::size_t partner = FileCount - 1 - spreadIndex;
    const bool even = spreadIndex % 2 == 0;
    const bool pageGoesLeft = even == (binding == Binding::right);
    return pageGoesLeft ? PagePair{spreadIndex, partner} : PagePair{partner, spreadIndex};
}

std::vector<BookletPage> ArrangePages(std::size_t pageCount, const PageArrangement& arrangement,
                                      Binding binding) {
    std::vector<BookletPage> pages;
    for (std::size_t k = 0; k < pageCount; ++k) {
        // An index listed twice in blanksBefore gives two blanks before that page, and an index at
        // or past pageCount gives none.
        const auto blanks = std::count(arrangement.blanksBefore.begin(), arrangement.blanksBefore.end(), k);
        pages.insert(pages.end(), static_cast<std::size_t>(blanks), BookletPage::Blank());
        if (Contains(arrangement.splitPages, k)) {
            AppendHalves(pages, k, arrangement.overlap, binding);
        } else {
            pages.push_back(BookletPage::Whole(k));
        }
    }
    // Returned early so that StartOfLastFile never sees an empty list.
    if (pages.empty()) {
        return pages;
    }
    const std::size_t padding = PaddedPageCount(pages.size(), arrangement.padding) - pages.size();
    // Example: 6 entries with BeforeLast padding get 2 blanks inserted before the last page file,
    // which stays last.
    const auto at = arrangement.padding == PagePadding::BeforeLast ? StartOfLastFile(pages) : pages.end();
    pages.insert(at, padding, BookletPage::Blank());
    return pages;
}

std::vector<BookletPage> PadPages(std::size_t pageCount, PagePadding padding) {
    PageArrangement arrangement;
    arrangement.padding = padding;
    return ArrangePages(pageCount, arrangement, Binding::right);
}

std::string BookletPageText(const std::vector<std::string>& pageList, const BookletPage& page) {
    if (!page.file) {
        return kBlankPageText;
    }
    // at throws std::out_of_range for an index outside the page list.
    const std::string& name = pageList.at(*page.file);
    switch (page.part) {
    case PagePart::rightHalf:
        return name + " (right half)";
    case PagePart::leftHalf:
        return name + " (left half)";
    case PagePart::whole:
        break;
    }
    return name;
}

std::optional<std::size_t> FindPageFile(const std::vector<std::string>& pageList, const std::string& name) {
    const auto found = std::find(pageList.begin(), pageList.end(), name);
    if (found == pageList.end()) {
        return std::nullopt;
    }
    // When names repeat, the first match wins.
    return static_cast<std::size_t>(found - pageList.begin());
}

std::size_t SheetOfSpread(std::size_t spreadIndex) {
    // Example: spreads 4 and 5 are sheet 2, its front and its back.
    return spreadIndex / 2;
}

bool IsBackOfSheet(std::size_t spreadIndex) {
    return spreadIndex % 2 == 1;
}

std::vector<std::size_t> SpreadsInOrder(std::size_t spreadCount) {
    std::vector<std::size_t> spreads;
    for (std::size_t i = 0; i < spreadCount; ++i) {
        spreads.push_back(i);
    }
    return spreads;
}

std::vector<std::size_t> FrontSpreads(std::size_t spreadCount) {
    std::vector<std::size_t> fronts;
    for (std::size_t i = 0; i < spreadCount; i += 2) {
        fronts.push_back(i);
    }
    return fronts;
}

std::vector<std::size_t> BackSpreads(std::size_t spreadCount, BackOrder order) {
    std::vector<std::size_t> backs;
    // Example: 7 spreads give the backs 1, 3 and 5, reversed to 5, 3 and 1.
    for (std::size_t i = 1; i < spreadCount; i += 2) {
        backs.push_back(i);
    }
    if (order == BackOrder::reverse) {
        std::reverse(backs.begin(), backs.end());
    }
    return backs;
}

} // namespace vornalis
