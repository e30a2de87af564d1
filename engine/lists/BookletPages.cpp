#include "lists/BookletPages.h"

namespace vornalis {

std::vector<BookletPage> PadPages(std::size_t pageCount, PagePadding padding) {
    std::vector<BookletPage> pages;
    for (std::size_t k = 0; k < pageCount; ++k) {
        pages.emplace_back(k);
    }
    if (padding == PagePadding::None || pageCount % 4 == 0) {
        return pages;
    }
    const std::size_t blanks = 4 - pageCount % 4;
    const auto at = padding == PagePadding::End ? pages.end() : pages.end() - 1;
    pages.insert(at, blanks, std::nullopt);
    return pages;
}

const std::string& BookletPageText(const std::vector<std::string>& pageList, const BookletPage& page) {
    static const std::string blank = kBlankPageText;
    return page ? pageList.at(*page) : blank;
}

} // namespace vornalis
