/*
 * Turns the window's print settings into the engine's print options for a run, and counts the
 * pages of a run's booklet. ApplyPrintSettings first copies the choices that need no measuring,
 * then stops unless some length or output is measured on paper. Only in that case does it read the
 * first page's resolution and convert creep, sheet margin and split overlap from paper units to
 * pixels at that resolution.
 */
#include "PrintSettings.h"

#include "decode/PageProbe.h"
#include "paper/SheetSize.h"

namespace {

// Whether the run measures anything on paper, and so needs the booklet's resolution.
bool MeasuresOnPaper(const PrintSettings& chosen) {
    return !chosen.paper.empty() || !chosen.pdfFile.empty() || chosen.creep != 0 || chosen.pageNumbers ||
           (chosen.splitWide && chosen.splitOverlap != 0);
}

vornalis::Length OnPaper(vornalis::PaperUnits units) {
    vornalis::Length length;
    length.inPixels = false;
    length.units = units;
    return length;
}

} // namespace

void ApplyPrintSettings(const PrintSettings& chosen, vornalis::JoinSettings& settings) {
    vornalis::PrintOptions& print = settings.print;
    print.padding = chosen.padding;
    print.keepColour = chosen.keepColour;
    if (!chosen.paper.empty()) {
        print.sheet = vornalis::ParseSheetSize(chosen.paper);
        print.sheetScale = chosen.scale;
    }
    // Only long-edge duplex rotates the backs; short edge and manual leave rotateBacks false.
    print.rotateBacks = chosen.duplex == Duplex::longEdge;
    if (chosen.duplex == Duplex::manual) {
        print.manualDuplex = vornalis::ManualDuplex{chosen.backs, chosen.turnBacks};
    }
    if (chosen.pageNumbers) {
        print.pageNumbers = vornalis::PageNumbers::fold;
    }
    print.pdfFile = chosen.pdfFile;
    print.splitWide = chosen.splitWide;
    print.signatureSheets = chosen.signatureSheets;
    // Returning here skips probing the first page; creep, margin and overlap then keep the values
    // settings already had.
    if (!MeasuresOnPaper(chosen)) {
        return;
    }
    // With an empty page list, or a page that reports no resolution, bookletDotsPerInch keeps its
    // current value.
    if (!settings.pageList.empty()) {
        print.bookletDotsPerInch = vornalis::PageResolution(settings.pageList, 0, settings.sourceFolderText)
                                       .value_or(print.bookletDotsPerInch);
    }
    print.creep = vornalis::LengthPixels(OnPaper(chosen.creep), print.bookletDotsPerInch);
    // The margin is converted only when a paper size was parsed above.
    if (print.sheet) {
        print.sheetMargin = vornalis::LengthPixels(OnPaper(chosen.margin), print.bookletDotsPerInch);
    }
    if (print.splitWide) {
        print.splitOverlap = vornalis::LengthPixels(OnPaper(chosen.splitOverlap), print.bookletDotsPerInch);
    }
}

std::size_t BookletPageCount(const vornalis::JoinSettings& settings) {
    return vornalis::BookletOfRun(settings).size();
}
