#pragma once

#include "lists/BookletPages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vornalis {

// A page file's size as its header gives it.
struct PageSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The page files that are double-page spreads drawn as one wide image: those
// whose width / height is at least 1.5 times the median of the pages' width /
// height (the mean of the middle two for an even count). Pages whose size is
// unknown, or not a size any page can have, count neither for the median nor
// as wide: their decoding will tell what is wrong with them. Page-list
// indices, ascending.
std::vector<std::size_t> FindWidePages(const std::vector<std::optional<PageSize>>& sizes);

// A double-page spread whose halves do not face each other in the open
// booklet: the page file and the reading page (counted from 1) of its first
// half. Facing pages are reading pages 2k and 2k + 1.
struct UnfacedSpread {
    std::size_t file = 0;
    std::size_t firstReadingPage = 0;
};

// Every split page of the booklet whose first half is not on an even reading page.
std::vector<UnfacedSpread> FindUnfacedSpreads(const std::vector<BookletPage>& booklet);

} // namespace vornalis
