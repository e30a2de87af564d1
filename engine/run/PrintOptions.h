#pragma once

#include "codecs/Resolution.h"
#include "lists/BookletPages.h"

#include <cstdint>
#include <string>

namespace vornalis {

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
    std::uint32_t pdfDotsPerInch = 300;

    bool WantsPdf() const { return !pdfFile.empty() || pdfToStandardOutput; }
};

} // namespace vornalis
