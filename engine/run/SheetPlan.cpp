/*
 * Plans how a booklet's spreads are put on a chosen sheet of paper: the sheet's size in pixels at
 * the booklet's resolution, one scale shared by every spread, and warnings about the result.
 * PlanSheets checks the sheet and its margins first. It then probes each spread's size, derives
 * the scale from the spreads it could probe, and refuses a scale that would shrink a spread below
 * a pixel. Warnings follow in a fixed order: spreads cut when kept at their own size, pages
 * recording different resolutions, and screen tones at risk when 1-bit or greyscale pages are
 * shrunk.
 */
#include "run/SheetPlan.h"

#include "Error.h"
#include "decode/PageProbe.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vornalis {

namespace {

std::string SizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// A spread beyond the name list is named by its number from 1, so index 7 reads "number 8".
std::string SpreadName(const std::vector<std::string>& nameList, std::size_t i) {
    return i < nameList.size() ? nameList[i] : "number " + std::to_string(i + 1);
}

struct KnownSpread {
    std::size_t index = 0;
    SheetPixels size;
};

// Spreads whose size the probe cannot tell are left out, so they play no part in the scale or in
// the checks.
std::vector<KnownSpread> KnownSpreads(const SpreadRecipe& recipe) {
    std::vector<KnownSpread> spreads;
    for (std::size_t i = 0; i < recipe.booklet.size() / 2; ++i) {
        if (const auto size = ProbeSpreadSize(recipe, i)) {
            spreads.push_back({i, *size});
        }
    }
    return spreads;
}

// The area a spread is measured against: the sheet as TurnedLike sets it for the spread's width
// and height, then reduced by InsideMargins with the margin.
SheetPixels InsideFor(const SheetPixels& sheet, std::int64_t margin, const SheetPixels& spread) {
    return InsideMargins(TurnedLike(sheet, spread.width, spread.height), margin);
}

double ScaleFor(const std::vector<KnownSpread>& spreads, const SheetPixels& sheet, std::int64_t margin,
                SheetScale wanted) {
    // Actual keeps every spread at its own size, and with no known spread there is nothing to fit,
    // so the scale is 1 in both cases.
    if (wanted == SheetScale::Actual || spreads.empty()) {
        return 1;
    }
    // The smallest ratio over both axes of all spreads is the largest scale at which each one
    // fits. An inside of 3000 x 2000 for a 4000 x 2500 spread gives min(0.75, 0.8) = 0.75.
    double scale = std::numeric_limits<double>::max();
    for (const KnownSpread& spread : spreads) {
        const SheetPixels inside = InsideFor(sheet, margin, spread.size);
        scale = std::min({scale, static_cast<double>(inside.width) / static_cast<double>(spread.size.width),
                          static_cast<double>(inside.height) / static_cast<double>(spread.size.height)});
    }
    // Shrink caps the scale at 1, so spreads that already fit stay at their own size.
    return wanted == SheetScale::Shrink ? std::min(scale, 1.0) : scale;
}

void CheckSheet(const SheetPixels& sheet, std::int64_t margin, std::uint32_t dotsPerInch) {
    const std::string where = "the sheet of " + SizeText(sheet.width, sheet.height) + " pixels at " +
                              std::to_string(dotsPerInch) + " dpi";
    // The raster-size error is rethrown with the sheet's size and resolution, so the message names
    // the sheet.
    try {
        CheckRasterSize(sheet.width, sheet.height);
    } catch (const EngineError&) {
        throw EngineError(where + " is too large to hold");
    }
    const SheetPixels inside = InsideMargins(sheet, margin);
    if (inside.width <= 0 || inside.height <= 0) {
        throw EngineError("margins of " + std::to_string(margin) + " pixels leave nothing of " + where);
    }
}

void CheckScaledSizes(const std::vector<KnownSpread>& spreads, double scale,
                      const std::vector<std::string>& nameList) {
    for (const KnownSpread& spread : spreads) {
        const SheetPixels scaled = ScaledSpreadSize(spread.size.width, spread.size.height, scale);
        // A spread that KeepsItsPixels at this scale is exempt. For any other, a scaled width or
        // height below one pixel refuses the whole plan, naming the first such spread.
        if (!KeepsItsPixels(spread.size.width, spread.size.height, scale) &&
            (scaled.width < 1 || scaled.height < 1)) {
            throw EngineError("at " + PercentText(scale) + " spread " + SpreadName(nameList, spread.index) +
                              " (" + SizeText(spread.size.width, spread.size.height) +
                              " pixels) would be smaller than a pixel");
        }
    }
}

std::optional<std::string> CutWarning(const std::vector<KnownSpread>& spreads, const SheetPixels& sheet,
                                      std::int64_t margin, const std::vector<std::string>& nameList) {
    std::string names;
    SheetPixels firstInside;
    for (const KnownSpread& spread : spreads) {
        const SheetPixels inside = InsideFor(sheet, margin, spread.size);
        // The inside area reported is the first cut spread's, since each spread's width and height
        // can give a different one.
        if (spread.size.width > inside.width || spread.size.height > inside.height) {
            if (names.empty()) {
                firstInside = inside;
            }
            names += (names.empty() ? "" : ", ") + SpreadName(nameList, spread.index);
        }
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return "at 100 % these spreads do not fit inside the sheet's margins (" +
           SizeText(firstInside.width, firstInside.height) + " pixels) and are cut at its edges: " + names;
}

// The booklet's pages as their headers tell, in page-list order.
struct HeaderOfPage {
    std::size_t listNo = 0;
    PageHeader header;
};

std::vector<HeaderOfPage> PageHeaders(const SpreadRecipe& recipe) {
    std::vector<HeaderOfPage> headers;
    for (const BookletPage& page : recipe.booklet) {
        // Pages without a file, and pages whose header the probe cannot read, are skipped; listNo
        // indexes recipe.pageList for the page's name.
        if (page.file) {
            const PageEstimate estimate = ProbePage(recipe.pageList, *page.file, recipe.sourceFolderText);
            if (estimate.header) {
                headers.push_back({*page.file, *estimate.header});
            }
        }
    }
    return headers;
}

std::optional<std::string> ResolutionWarning(const SpreadRecipe& recipe,
                                             const std::vector<HeaderOfPage>& pages) {
    const HeaderOfPage* first = nullptr;
    for (const HeaderOfPage& page : pages) {
        // Pages that record no resolution are ignored. Each other page is compared with the first
        // that records one, and only the first mismatch is reported, as in "a.png 300 dpi, b.png
        // 600 dpi".
        if (!page.header.dotsPerInch) {
            continue;
        }
        if (first == nullptr) {
            first = &page;
        } else if (*page.header.dotsPerInch != *first->header.dotsPerInch) {
            return "pages record different resolutions, so they print at different sizes: " +
                   recipe.pageList[first->listNo] + " " + std::to_string(*first->header.dotsPerInch) +
                   " dpi, " + recipe.pageList[page.listNo] + " " + std::to_string(*page.header.dotsPerInch) +
                   " dpi";
        }
    }
    return std::nullopt;
}

std::optional<std::string> MoireWarning(const SpreadRecipe& recipe, const std::vector<HeaderOfPage>& pages,
                                        double scale) {
    // Moiré is warned of only when the spreads are shrunk, and the warning names the first 1-bit
    // or greyscale page.
    if (scale >= 1) {
        return std::nullopt;
    }
    for (const HeaderOfPage& page : pages) {
        if (page.header.greyscale || page.header.bitsPerPixel == 1) {
            return recipe.pageList[page.listNo] + " is 1-bit or greyscale: screen tones may show moiré at " +
                   PercentText(scale);
        }
    }
    return std::nullopt;
}

} // namespace

std::string PercentText(double scale) {
    char text[32];
    // The percentage has one decimal, with a trailing ".0" dropped: 0.75 gives "75 %" and 0.8333
    // gives "83.3 %".
    std::snprintf(text, sizeof text, "%.1f", scale * 100);
    std::string percent = text;
    if (percent.ends_with(".0")) {
        percent.resize(percent.size() - 2);
    }
    return percent + " %";
}

std::optional<SheetPlan> PlanSheets(const SpreadRecipe& recipe, const PrintOptions& print,
                                    const std::vector<std::string>& nameList) {
    // With no sheet asked for there is no plan, and the spreads are left as they are.
    if (!print.sheet) {
        return std::nullopt;
    }
    SheetPlan plan;
    plan.fit.sheet = SheetSizeInPixels(*print.sheet, print.bookletDotsPerInch);
    const std::int64_t margin = print.sheetMargin;
    // The sheet is checked before any spread is probed, so a sheet too large to hold, or one whose
    // margins leave nothing, fails first.
    CheckSheet(plan.fit.sheet, margin, print.bookletDotsPerInch);
    const std::vector<KnownSpread> spreads = KnownSpreads(recipe);
    plan.fit.scale = ScaleFor(spreads, plan.fit.sheet, margin, print.sheetScale);
    CheckScaledSizes(spreads, plan.fit.scale, nameList);

    const auto add = [&plan](std::optional<std::string> warning) {
        if (warning) {
            plan.warnings.push_back(std::move(*warning));
        }
    };
    // Fit and Shrink scale every known spread to fit inside the margins, so only Actual can cut
    // one.
    if (print.sheetScale == SheetScale::Actual) {
        add(CutWarning(spreads, plan.fit.sheet, margin, nameList));
    }
    const std::vector<HeaderOfPage> pages = PageHeaders(recipe);
    add(ResolutionWarning(recipe, pages));
    add(MoireWarning(recipe, pages, plan.fit.scale));
    return plan;
}

} // namespace vornalis
