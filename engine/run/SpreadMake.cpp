#include "run/SpreadMake.h"

#include "compose/BlankPage.h"
#include "compose/Creep.h"
#include "compose/HalfTurn.h"
#include "compose/SpreadCompose.h"
#include "decode/PageDecode.h"
#include "decode/PageProbe.h"

namespace vornalis {

namespace {

// Booklet page k: decoded, or made for a dummy booklet; a blank page is left to the caller.
void DecodeUnlessBlank(Raster& image, const SpreadRecipe& recipe, std::size_t k) {
    const BookletPage& page = recipe.booklet.at(k);
    if (!page) {
        return;
    }
    if (recipe.dummy) {
        MakeDummyPage(image, *recipe.dummy, k, recipe.booklet.size(), recipe.binding);
    } else {
        AFAssign(image, recipe.pageList, *page, recipe.sourceFolderText);
    }
}

// Decodes page i (first) and its partner, then makes the blank ones.
void AssignPages(Raster& pageI, Raster& partner, const SpreadRecipe& recipe, std::size_t i,
                 std::size_t partnerIndex) {
    const BookletPage& first = recipe.booklet.at(i);
    const BookletPage& second = recipe.booklet.at(partnerIndex);
    DecodeUnlessBlank(pageI, recipe, i);
    DecodeUnlessBlank(partner, recipe, partnerIndex);
    if (!first && !second && recipe.dummy) {
        MakeBlankPage(pageI, recipe.dummy->width, recipe.dummy->height);
    } else if (!first && !second) {
        AFAssign(pageI, recipe.pageList, 0, recipe.sourceFolderText);
    }
    if (!second) {
        MakeBlankPage(partner, pageI.width, pageI.height);
    }
    if (!first) {
        MakeBlankPage(pageI, partner.width, partner.height);
    }
}

// Booklet page k beside its partner, as far as its header tells.
PageEstimate EstimateBookletPage(const SpreadRecipe& recipe, std::size_t k, std::size_t partner) {
    if (recipe.dummy) {
        PageHeader made;
        made.width = recipe.dummy->width;
        made.height = recipe.dummy->height;
        made.bitsPerPixel = 24;
        return {made, 0};
    }
    const BookletPage& page = recipe.booklet.at(k);
    if (page) {
        return ProbePage(recipe.pageList, *page, recipe.sourceFolderText);
    }
    PageEstimate blank =
        ProbePage(recipe.pageList, recipe.booklet.at(partner).value_or(0), recipe.sourceFolderText);
    if (blank.header) {
        blank.header->bitsPerPixel = 24;
    }
    return blank;
}

} // namespace

SpreadAreas MakeSpread(Raster& LeftImage, Raster& RightImage, const SpreadRecipe& recipe,
                       std::size_t spreadIndex) {
    const std::size_t pageCount = recipe.booklet.size();
    const PagePair pair = PairPages(pageCount, spreadIndex, recipe.binding);
    if (pair.left == spreadIndex) {
        AssignPages(LeftImage, RightImage, recipe, pair.left, pair.right);
    } else {
        AssignPages(RightImage, LeftImage, recipe, pair.right, pair.left);
    }
    const std::int32_t shift = CreepShift(recipe.creep, SheetOfSpread(spreadIndex), pageCount / 4);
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
    const PagePair pair = PairPages(recipe.booklet.size(), spreadIndex, recipe.binding);
    return EstimateSpreadNeed(EstimateBookletPage(recipe, pair.left, pair.right),
                              EstimateBookletPage(recipe, pair.right, pair.left), recipe.Nodo);
}

} // namespace vornalis
