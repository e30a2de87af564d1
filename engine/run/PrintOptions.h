#pragma once

#include "codecs/Resolution.h"
#include "compose/PageNumbers.h"
#include "compose/SpreadCompose.h"
#include "lists/BookletPages.h"
#include "paper/SheetSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// How the spreads of a booklet are scaled onto their sheets: all by the one
// scale that makes the largest fit inside the margins (Fit), the same but
// never enlarged (Shrink), or at their own size (Actual).
enum class SheetScale { Fit, Shrink, Actual };

// Fronts and backs printed one after the other, the stack turned over by hand
// between them: with a booklet PDF asked for, the fronts go to that file and
// the backs to a second one.
struct ManualDuplex {
    BackOrder backs = BackOrder::reverse;
    bool turnBacks = false; // every page of the backs' PDF turned by 180 degrees
};

// What a run adds for printing the booklet. The defaults, which the window
// passes, make the run as the window has always made it.
struct PrintOptions {
    PagePadding padding = PagePadding::None;
    std::int32_t creep = 0;   // pixels the innermost sheet's pages move toward the fold
    bool rotateBacks = false; // every b spread turned by 180 degrees
    std::string previewFile;  // where the preview sheet goes; empty for none

    DotsPerInch spreadResolution;     // recorded in every spread file; none leaves the files without one
    std::string pdfFile;              // where the booklet PDF goes; empty for none
    bool pdfToStandardOutput = false; // the booklet PDF goes to standard output instead

    // The booklet's resolution: what the PDF is made at and sheets and lengths
    // are measured in.
    std::uint32_t bookletDotsPerInch = 300;

    std::optional<SheetSize> sheet; // the paper every spread is put on; none leaves the spreads as they are
    SheetScale sheetScale = SheetScale::Fit;
    std::int32_t sheetMargin = 0; // pixels of the sheet's border that nothing is put in

    bool keepColour = false;          // every spread composed in 24-bit RGB
    PageAlign align = PageAlign::Top; // where a shorter page stands in its spread

    std::optional<ManualDuplex> manualDuplex; // nothing when the printer prints both sides
    PageNumbers pageNumbers = PageNumbers::none;

    // Double-page spreads, blanks where they are needed, and signatures.
    bool splitWide = false;               // each double-page spread becomes its two halves
    std::int32_t splitOverlap = 0;        // pixels each half carries past the middle
    std::vector<std::string> blankBefore; // a blank page goes before each of these page files
    std::size_t signatureSheets = 0;      // sheets per nested group; 0 for one saddle-stitched booklet

    bool WantsPdf() const { return !pdfFile.empty() || pdfToStandardOutput; }
};

} // namespace vornalis
