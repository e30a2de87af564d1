#pragma once

#include "codecs/ByteSink.h"
#include "paper/SheetSize.h"

namespace vornalis {

// The printer's test sheet as a PDF of its two sides, each page exactly the
// sheet (landscape), its picture at the test sheet's resolution.
void EncodeTestSheetPdf(const SheetSize& sheet, ByteSink& out);

} // namespace vornalis
