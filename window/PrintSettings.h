#pragma once

#include "compose/PageNumbers.h"
#include "lists/BookletPages.h"
#include "paper/Length.h"
#include "run/JoinRun.h"
#include "run/PrintOptions.h"

#include <cstddef>
#include <string>

// How the sheets go through the printer: both sides at once, flipped on the
// short or the long edge, or one side after the other, fed again by hand.
enum class Duplex { shortEdge, longEdge, manual };

// What the print settings window offers. The defaults are the classic run: a
// run with them is the run the main window has always made.
struct PrintSettings {
    std::string paper; // the sheet as the engine names it ("A4", "letter"); empty for none
    vornalis::SheetScale scale = vornalis::SheetScale::Fit;
    vornalis::PaperUnits margin = 0; // of the sheet, on every side
    bool keepColour = false;         // every spread composed in full colour
    vornalis::PagePadding padding = vornalis::PagePadding::None;
    vornalis::PaperUnits creep = 0; // on the innermost sheet
    Duplex duplex = Duplex::shortEdge;
    vornalis::BackOrder backs = vornalis::BackOrder::reverse; // by hand: the order the backs print in
    bool turnBacks = false;                                   // by hand: the backs turned half way
    bool pageNumbers = false;                                 // at the bottom corner by the fold
    std::string pdfFile;                                      // the booklet PDF; empty for none
    bool splitWide = false;                // each double-page spread becomes its two halves
    vornalis::PaperUnits splitOverlap = 0; // with splitWide: how far each half reaches past the middle
    std::size_t signatureSheets = 0;       // sheets per nested group; 0 for one booklet

    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// The print options of the run for those settings. Lengths on paper and the
// page numbers are measured, and the booklet PDF is made, at the first page's
// own resolution, or at the engine's default when the page records none.
void ApplyPrintSettings(const PrintSettings& chosen, vornalis::JoinSettings& settings);

// How many pages the booklet of the run has: the engine's arrangement of its
// page list, double-page spreads split and padding added.
std::size_t BookletPageCount(const vornalis::JoinSettings& settings);
