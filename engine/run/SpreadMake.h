#pragma once

#include "compose/PageNumbers.h"
#include "lists/Binding.h"
#include "lists/BookletPages.h"
#include "raster/Raster.h"
#include "run/MemoryBudget.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// How a run makes its spreads: the page list and the folder its files are in,
// the booklet's pages (the page files, halves of them and blank pages), and
// how pages are grouped, paired, joined and turned.
struct SpreadRecipe {
    const std::vector<std::string>& pageList;
    const std::string& sourceFolderText;
    std::vector<BookletPage> booklet;
    Binding binding = Binding::right;
    std::int32_t Nodo = 0;
    std::int32_t creep = 0;
    bool rotateBacks = false;
    PageNumbers pageNumbers = PageNumbers::none;
    int pageNumberPixels = 0;        // the page numbers' size
    std::size_t signatureSheets = 0; // sheets per nested group; 0 for one group
};

// Spread i: pairs its pages within its group, decodes them (page i of the
// group first) into LeftImage and RightImage, keeps the half a booklet page
// shows of its file, and composes them into LeftImage, its pages moved toward
// the fold by the creep of its sheet within its group, and turned by 180
// degrees when it is the back of a sheet and backs are turned. A blank page is
// the size of the page beside it, or of the page list's first page (as the
// booklet shows it) when both are blank. The page numbers, when asked for, go
// on before the spread is turned. Returns where the two pages lie in the
// spread before any turn.
SpreadAreas MakeSpread(Raster& LeftImage, Raster& RightImage, const SpreadRecipe& recipe,
                       std::size_t spreadIndex);

// What making spread i takes, judged from the headers of its pages as
// MakeSpread pairs them; a blank page counts as the 24-bit page it becomes.
SpreadNeed EstimateSpread(const SpreadRecipe& recipe, std::size_t spreadIndex);

} // namespace vornalis
