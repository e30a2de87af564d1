#include "run/SpreadMake.h"

#include "compose/BlankPage.h"
#include "compose/Creep.h"
#include "compose/HalfTurn.h"
#include "compose/PageHalf.h"
#include "compose/SpreadCompose.h"
#include "decode/PageDecode.h"
#include "decode/PageProbe.h"
#include "lists/Signatures.h"

#include <algorithm>

namespace vornalis {

namespace {

// The page file, or the half of it, that a booklet page shows.
void AssignBookletPage(Raster& image, const SpreadRecipe& recipe, const BookletPage& page) {
    AFAssign(image, recipe.pageList, *page.file, recipe.sourceFolderText);
    KeepHalf(image, page.part, page.overlap, recipe.binding);
}

void DecodeUnlessBlank(Raster& image, const SpreadRecipe& recipe, const BookletPage& page) {
    if (!page.IsBlank()) {
        AssignBookletPage(image, recipe, page);
    }
}

// The page list's first page as the booklet shows it: its first half when it is split.
BookletPage FirstPageShown(const std::vector<BookletPage>& booklet) {
    const auto found = std::find_if(booklet.begin(), booklet.end(),
                                    [](const BookletPage& page) { return page.file == std::size_t{0}; });
    return found != booklet.end() ? *found : BookletPage::Whole(0);
}

// Decodes page i (first) and its partner, then makes the blank ones.
void AssignPages(Raster& pageI, Raster& partner, const SpreadRecipe& recipe, std::size_t i,
                 std::size_t partnerIndex) {
    const BookletPage& first = recipe.booklet.at(i);
    const BookletPage& second = recipe.booklet.at(partnerIndex);
    DecodeUnlessBlank(pageI, recipe, first);
    DecodeUnlessBlank(partner, recipe, second);
    if (first.IsBlank() && second.IsBlank()) {
        AssignBookletPage(pageI, recipe, FirstPageShown(recipe.booklet));
    }
    if (second.IsBlank()) {
        MakeBlankPage(partner, pageI.width, pageI.height);
    }
    if (first.IsBlank()) {
        MakeBlankPage(pageI, partner.width, partner.height);
    }
}

// Booklet page k beside its partner, as far as its header tells. A half counts
// as its whole page, which is decoded before it is cut.
PageEstimate EstimateBookletPage(const SpreadRecipe& recipe, std::size_t k, std::size_t partner) {
    const BookletPage& page = recipe.booklet.at(k);
    if (page.file) {
        return ProbePage(recipe.pageList, *page.file, recipe.sourceFolderText);
    }
    PageEstimate blank =
        ProbePage(recipe.pageList, recipe.booklet.at(partner).file.value_or(0), recipe.sourceFolderText);
    if (blank.header) {
        blank.header->bitsPerPixel = 24;
    }
    return blank;
}

} // namespace

namespace {

SpreadPlace PlaceOf(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    return PlaceSpread(recipe.booklet.size(), recipe.signatureSheets, spreadIndex, recipe.binding);
}

} // namespace

SpreadAreas MakeSpread(Raster& LeftImage, Raster& RightImage, const SpreadRecipe& recipe,
                       std::size_t spreadIndex) {
    const SpreadPlace place = PlaceOf(recipe, spreadIndex);
    const PagePair pair = place.pages;
    // Groups start at multiples of 4 and hold an even number of spreads, so page
    // i of the spread's group is the one whose index has the spread's parity.
    if (pair.left % 2 == spreadIndex % 2) {
        AssignPages(LeftImage, RightImage, recipe, pair.left, pair.right);
    } else {
        AssignPages(RightImage, LeftImage, recipe, pair.right, pair.left);
    }
    const std::int32_t shift = CreepShift(recipe.creep, place.sheet, place.groupSheets);
    const SpreadAreas areas{LeftImage.width, LeftImage.width + recipe.Nodo, RightImage.width};
    ComposeSpread(LeftImage, RightImage, recipe.Nodo, shift);
    DrawPageNumbers(LeftImage, areas, pair.left + 1, pair.right + 1, recipe.pageNumbers,
                    recipe.pageNumberPixels);
    if (recipe.rotateBacks && IsBackOfSheet(spreadIndex)) {
        TurnHalfWay(LeftImage);
    }
    return areas;
}

SpreadNeed EstimateSpread(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    const PagePair pair = PlaceOf(recipe, spreadIndex).pages;
    return EstimateSpreadNeed(EstimateBookletPage(recipe, pair.left, pair.right),
                              EstimateBookletPage(recipe, pair.right, pair.left), recipe.Nodo);
}

} // namespace vornalis
