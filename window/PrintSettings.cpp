#include "PrintSettings.h"

#include "decode/PageProbe.h"

void ApplyPrintSettings(const PrintSettings& chosen, vornalis::JoinSettings& settings) {
    vornalis::PrintOptions& print = settings.print;
    print.padding = chosen.padding;
    print.rotateBacks = chosen.turnBacks;
    print.pdfFile = chosen.pdfFile;
    if (!print.pdfFile.empty() && !settings.pageList.empty()) {
        print.pdfDotsPerInch = vornalis::PageResolution(settings.pageList, 0, settings.sourceFolderText)
                                   .value_or(print.pdfDotsPerInch);
    }
}

std::size_t BookletPageCount(const PrintSettings& chosen, std::size_t pageCount) {
    return vornalis::PaddedPageCount(pageCount, chosen.padding);
}
