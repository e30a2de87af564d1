#pragma once

#include "lists/Binding.h"
#include "paper/SheetSize.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vornalis {

// The pages of a dummy booklet, made instead of read: pageCount of them,
// each width x height pixels.
struct DummyBooklet {
    std::size_t pageCount = 0;
    int width = 0;
    int height = 0;
};

// The page that folds out of half a sheet: the sheet's longer side halved
// across, its shorter side down, in whole pixels at the resolution (A4 at
// 150 dpi gives 877 x 1240, A5 upright). Raises EngineError for a sheet too
// small or too large to make pages of.
DummyBooklet DummyBookletOn(std::size_t pageCount, const SheetSize& sheet, std::uint32_t dotsPerInch);

// Where page k (from 0) of a booklet of pageCount pages lies:
// "sheet 2 · outside · left".
std::string DummyPageLabel(std::size_t k, std::size_t pageCount, Binding binding);

// Page k of the padded booklet of pageCount pages: white, its number k + 1
// in black in the middle, a third of the page's width or height to the em
// (whichever is less), and its label in grey, a fortieth of the page's
// height to the em, centred three ems above its foot.
void MakeDummyPage(Raster& page, const DummyBooklet& dummy, std::size_t k, std::size_t pageCount,
                   Binding binding);

} // namespace vornalis
