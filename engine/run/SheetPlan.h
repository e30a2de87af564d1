#pragma once

#include "compose/SheetCompose.h"
#include "run/PrintOptions.h"
#include "run/SpreadMake.h"

#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// How a booklet's spreads go on their sheets, and what its user should hear
// of it before the run.
struct SheetPlan {
    SheetFit fit;
    std::vector<std::string> warnings;
};

// The sheet the print options ask for at the booklet's resolution and the one
// scale of every spread, judged from the pages' headers: the largest that
// fits every spread inside the sheet less its margins (Fit), the same but at
// most 100 % (Shrink), or 100 % (Actual). Spreads whose pages' headers cannot
// be read are left out. The warnings name the spreads cut at 100 %, two pages
// that record different resolutions, and a 1-bit or greyscale page shrunk
// (screen tones may show moiré). Nothing when no sheet is asked for. Raises
// EngineError for a sheet beyond the raster bound, margins that leave nothing
// of it, or a scale that makes a spread smaller than a pixel.
std::optional<SheetPlan> PlanSheets(const SpreadRecipe& recipe, const PrintOptions& print,
                                    const std::vector<std::string>& nameList);

// A scale as people read it: a percentage to one decimal, none when it is
// whole ("70.7 %", "87 %").
std::string PercentText(double scale);

} // namespace vornalis
