#include "lists/BookletPages.h"

#include <algorithm>

namespace vornalis {

std::size_t PaddedPageCount(std::size_t pageCount, PagePadding padding) {
    if (padding == PagePadding::None || pageCount % 4 == 0) {
        return pageCount;
    }
    return pageCount + 4 - pageCount % 4;
}

PagePair PairPages(std::size_t FileCount, std::size_t spreadIndex, Binding binding) {
    const std::size_t partner = FileCount - 1 - spreadIndex;
    const bool even = spreadIndex % 2 == 0;
    const bool pageGoesLeft = even == (binding == Binding::right);
    return pageGoesLeft ? PagePair{spreadIndex, partner} : PagePair{partner, spreadIndex};
}

std::vector<BookletPage> PadPages(std::size_t pageCount, PagePadding padding) {
    std::vector<BookletPage> pages;
    for (std::size_t k = 0; k < pageCount; ++k) {
        pages.emplace_back(k);
    }
    const std::size_t blanks = PaddedPageCount(pageCount, padding) - pageCount;
    const auto at = padding == PagePadding::BeforeLast && blanks > 0 ? pages.end() - 1 : pages.end();
    pages.insert(at, blanks, std::nullopt);
    return pages;
}

const std::string& BookletPageText(const std::vector<std::string>& pageList, const BookletPage& page) {
    static const std::string blank = kBlankPageText;
    return page ? pageList.at(*page) : blank;
}

std::size_t SheetOfSpread(std::size_t spreadIndex) {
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
    for (std::size_t i = 1; i < spreadCount; i += 2) {
        backs.push_back(i);
    }
    if (order == BackOrder::reverse) {
        std::reverse(backs.begin(), backs.end());
    }
    return backs;
}

} // namespace vornalis
