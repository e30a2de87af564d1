#include "PrintSettings.h"

#include "decode/PageProbe.h"

namespace {

// Whether the run measures anything on paper, and so needs the booklet's resolution.
bool MeasuresOnPaper(const PrintSettings& chosen) {
    return !chosen.pdfFile.empty() || chosen.creep != 0 || chosen.pageNumbers;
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
    print.rotateBacks = chosen.duplex == Duplex::longEdge;
    if (chosen.duplex == Duplex::manual) {
        print.manualDuplex = vornalis::ManualDuplex{chosen.backs, chosen.turnBacks};
    }
    if (chosen.pageNumbers) {
        print.pageNumbers = vornalis::PageNumbers::fold;
    }
    print.pdfFile = chosen.pdfFile;
    if (!MeasuresOnPaper(chosen)) {
        return;
    }
    if (!settings.pageList.empty()) {
        print.bookletDotsPerInch = vornalis::PageResolution(settings.pageList, 0, settings.sourceFolderText)
                                       .value_or(print.bookletDotsPerInch);
    }
    print.creep = vornalis::LengthPixels(OnPaper(chosen.creep), print.bookletDotsPerInch);
}

std::size_t BookletPageCount(const PrintSettings& chosen, std::size_t pageCount) {
    return vornalis::PaddedPageCount(pageCount, chosen.padding);
}
