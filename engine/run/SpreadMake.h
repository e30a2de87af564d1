#pragma once

#include "compose/DummyPage.h"
#include "compose/PageNumbers.h"
#include "compose/SheetCompose.h"
#include "compose/SpreadCompose.h"
#include "lists/Binding.h"
#include "lists/BookletPages.h"
#include "raster/Raster.h"
#include "run/MemoryBudget.h"
#include "run/RunWarning.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
    int pageNumberPixels = 0; // the page numbers' size
    bool keepColour = false;
    PageAlign align = PageAlign::Top;
    std::optional<SheetFit> sheetFit = std::nullopt;  // none: the spreads are written as they are composed
    std::optional<DummyBooklet> dummy = std::nullopt; // pages made, not read: the page list is then empty
    std::size_t signatureSheets = 0;                  // sheets per nested group; 0 for one group
};

// The rasters a worker keeps from one spread to the next.
struct SpreadRasters {
    Raster LeftImage;
    Raster RightImage;
    Raster sheet;
    PixelBytes rgb;                     // a spread in 24 bits for resampling
    std::vector<std::uint8_t> pageFile; // the page file being decoded, read whole
    // The partner page's file while both pages of a spread are decoded at once.
    std::vector<std::uint8_t> partnerPageFile;
};

// How a spread's two pages are decoded: one after the other, or at once on two
// threads (where both can be decoded straight into the spread; else in turn),
// which takes a second page file buffer.
enum class PageDecoding { inTurn, bothAtOnce };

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

// What MakeSpreadSide made: the raster to write, where the pages lie in the
// spread before any turn, where the spread lies across that raster, and what
// making it warned of: pages the decoder had to mend, and a colour right page
// reduced to the left page's colour table.
struct SpreadSide {
    const Raster* raster = nullptr;
    SpreadAreas areas;
    SheetSpan span; // all of it without a sheet
    std::vector<RunWarning> warnings;
};

// Spread i as it is written: made as MakeSpread makes it and, when the recipe
// puts spreads on sheets, put on its sheet, which is then the side turned for
// the back of a sheet. Its pages are decoded as `decoding` asks; the spread is
// the same either way.
SpreadSide MakeSpreadSide(SpreadRasters& rasters, const SpreadRecipe& recipe, std::size_t spreadIndex,
                          PageDecoding decoding = PageDecoding::inTurn);

// The size of spread i as its pages' headers tell (a blank page as
// MakeSpread makes it); nothing when a header cannot be read.
std::optional<SheetPixels> ProbeSpreadSize(const SpreadRecipe& recipe, std::size_t spreadIndex);

// What making spread i takes, judged from the headers of its pages as
// MakeSpread pairs them; a blank page counts as the 24-bit page it becomes,
// and so does a left page made true colour; a sheet counts with the room
// its resampling takes. Raises EngineError for a half whose overlap does not
// fit its page.
SpreadNeed EstimateSpread(const SpreadRecipe& recipe, std::size_t spreadIndex);

// Spread i's warning when, by its pages' headers, it covers more than twice
// the area of its two pages (the gutter left out) because their heights
// differ: the shorter page stands in a strip as tall as the other. The warning
// gives the spread's size with its gutter and the bytes of its raster, as
// need has them. Nothing for a spread whose headers cannot be read.
std::optional<RunWarning> OversizedSpread(const SpreadRecipe& recipe, std::size_t spreadIndex,
                                          const SpreadNeed& need);

// The narrowest page the booklet shows, as the headers tell (a half by its
// columns): the booklet page and its width. Blank pages take a neighbour's
// size and do not count; nothing when no header can be read.
struct ShownPageWidth {
    std::size_t bookletPage = 0;
    std::int64_t width = 0;
};
std::optional<ShownPageWidth> NarrowestPage(const SpreadRecipe& recipe);

} // namespace vornalis
