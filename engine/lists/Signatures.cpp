/*
 * Finds which signature group a spread falls in. Pairing within the group is left to PairPages,
 * and the pair's indices are then moved forward by the group's first page.
 */
#include "lists/Signatures.h"

#include <algorithm>

namespace vornalis {

SpreadPlace PlaceSpread(std::size_t pageCount, std::size_t sheetsPerGroup, std::size_t spreadIndex,
                        Binding binding) {
    // Groups larger than the booklet (and counts whose pages overflow) make it one group.
    const bool oneGroup = sheetsPerGroup == 0 || sheetsPerGroup > pageCount / 4;
    // When sheetsPerGroup is not 0, the one-group test has made it at most pageCount / 4, so 4 *
    // sheetsPerGroup cannot overflow here.
    const std::size_t groupPages = oneGroup ? pageCount : 4 * sheetsPerGroup;
    const std::size_t spreadsPerGroup = groupPages / 2;
    SpreadPlace place;
    place.group = spreadIndex / spreadsPerGroup;
    const std::size_t firstPage = place.group * groupPages;
    // Only the last group can be short: with 20 pages and 2 sheets per group, spread 9 is in group
    // 2, which starts at page 16 and holds min(8, 4) = 4 pages, so spreadInGroup is 1, sheet 0 and
    // groupSheets 1.
    const std::size_t pagesInGroup = std::min(groupPages, pageCount - firstPage);
    const std::size_t spreadInGroup = spreadIndex - place.group * spreadsPerGroup;
    const PagePair inGroup = PairPages(pagesInGroup, spreadInGroup, binding);
    place.pages = {firstPage + inGroup.left, firstPage + inGroup.right};
    place.sheet = spreadInGroup / 2;
    place.groupSheets = pagesInGroup / 4;
    return place;
}

} // namespace vornalis
