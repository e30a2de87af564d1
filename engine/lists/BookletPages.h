#pragma once

#include "lists/Binding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// Where blank pages go when a page count is not a multiple of 4: nowhere (the
// run is then refused), after the last page, or just before it so that the
// back cover stays last.
enum class PagePadding { None, End, BeforeLast };

// How much of its page file a booklet page shows: all of it, or one half of a
// double-page spread drawn as one wide image.
enum class PagePart { whole, leftHalf, rightHalf };

// One page of the booklet: a page file, a half of one with the overlap it
// carries past the middle, or a blank page.
struct BookletPage {
    std::optional<std::size_t> file; // index into the page list; nothing for a blank page
    PagePart part = PagePart::whole;
    std::int32_t overlap = 0; // pixels a half reaches past the middle into the other half

    static BookletPage Whole(std::size_t file) { return {file, PagePart::whole, 0}; }
    static BookletPage Blank() { return {}; }
    static BookletPage Half(std::size_t file, PagePart half, std::int32_t overlap) {
        return {file, half, overlap};
    }

    bool IsBlank() const { return !file; }
    friend bool operator==(const BookletPage&, const BookletPage&) = default;
};

inline constexpr const char* kBlankPageText = "(blank)";

// The page count after padding: the next multiple of 4, unless padding is
// None or there are no pages.
std::size_t PaddedPageCount(std::size_t pageCount, PagePadding padding);

// What becomes of the page files on their way into the booklet, besides padding.
struct PageArrangement {
    std::vector<std::size_t> splitPages;   // page-list indices of the pages that become two halves
    std::int32_t overlap = 0;              // pixels each half carries past the middle
    std::vector<std::size_t> blanksBefore; // a blank page before each of these page-list indices
    PagePadding padding = PagePadding::None;
};

// The booklet's pages in reading order: pages 0 to pageCount - 1 of the page
// list; each split page as its two halves in reading order (the right half
// first under right binding, the left half first under left binding); a blank
// page before each page named in blanksBefore (before its first half when it
// is split); then, unless padding is None, as many blank pages as bring the
// count to a multiple of 4, after the last page or before the last page file
// (before its first half when it is split). No pages give an empty booklet.
std::vector<BookletPage> ArrangePages(std::size_t pageCount, const PageArrangement& arrangement,
                                      Binding binding);

// The page files as they are, padded: ArrangePages without splits or inserted blanks.
std::vector<BookletPage> PadPages(std::size_t pageCount, PagePadding padding);

// The page's file name as the page list holds it, followed by " (right half)"
// or " (left half)" for a half; kBlankPageText for a blank page.
std::string BookletPageText(const std::vector<std::string>& pageList, const BookletPage& page);

// The index of the page file of that bare name in the page list; nothing when
// no page has it.
std::optional<std::size_t> FindPageFile(const std::vector<std::string>& pageList, const std::string& name);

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
