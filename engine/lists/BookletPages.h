#pragma once

#include "lists/Binding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// Where blank pages go when a page count is not a multiple of 4: nowhere (the
// run is then refused), after the last page, or just before it so that the
// back cover stays last.
enum class PagePadding { None, End, BeforeLast };

// One page of the booklet: an index into the page list, or nothing for a blank page.
using BookletPage = std::optional<std::size_t>;

inline constexpr const char* kBlankPageText = "(blank)";

// The page count after padding: the next multiple of 4, unless padding is
// None or there are no pages.
std::size_t PaddedPageCount(std::size_t pageCount, PagePadding padding);

// The booklet's pages in reading order: pages 0 to pageCount - 1 of the page
// list and, unless padding is None, as many blank pages as bring the count to
// a multiple of 4. No pages give an empty booklet.
std::vector<BookletPage> PadPages(std::size_t pageCount, PagePadding padding);

// The page's file name as the page list holds it, or kBlankPageText.
const std::string& BookletPageText(const std::vector<std::string>& pageList, const BookletPage& page);

// Which pages share spread i: page i and its partner FileCount - 1 - i.
struct PagePair {
    std::size_t left = 0;
    std::size_t right = 0;
};

// Under right binding the even spreads put page i on the left, under left
// binding the odd ones do.
PagePair PairPages(std::size_t FileCount, std::size_t spreadIndex, Binding binding);

// Spreads 2k and 2k + 1 are the front (a) and back (b) of sheet k, counted
// from 0 for the outermost sheet.
std::size_t SheetOfSpread(std::size_t spreadIndex);
bool IsBackOfSheet(std::size_t spreadIndex);

// The order of the backs when a printer without duplex prints the fronts of
// every sheet first and the backs afterwards: the first sheet's back first,
// or the last sheet's.
enum class BackOrder { same, reverse };

// Of spreadCount spreads: every one in order; the fronts (a) in sheet order;
// the backs (b) in the order given.
std::vector<std::size_t> SpreadsInOrder(std::size_t spreadCount);
std::vector<std::size_t> FrontSpreads(std::size_t spreadCount);
std::vector<std::size_t> BackSpreads(std::size_t spreadCount, BackOrder order);

} // namespace vornalis
