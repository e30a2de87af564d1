#pragma once

#include "raster/Raster.h"

#include <string_view>

// Text drawn into rasters: labels, page numbers, the dummy booklet and the test
// sheet. The one place in the engine that knows fonts.
namespace vornalis {

// The Debian package whose font the text is drawn in.
inline constexpr const char* kTextFontPackage = "fonts-ipafont-gothic";

// Finds and loads the font (IPA Gothic, through fontconfig) unless it is
// loaded already. Raises EngineError naming the font package when there is
// none, so that a run that draws text can refuse to start.
void RequireTextFont();

// The size a line of text takes, in pixels: its advance from the pen's start,
// and how far its glyphs reach above and below the baseline.
struct TextExtent {
    int width = 0;
    int ascent = 0;
    int descent = 0;
};

// A line of UTF-8 text at pixelSize pixels to the em. A character the font
// lacks, and a byte that is not UTF-8, take the font's missing-glyph box.
// Raises EngineError as RequireTextFont does.
TextExtent MeasureText(std::string_view text, int pixelSize);

// Draws the line into a 24-bit raster with the left end of its baseline at
// (x, baseline): each pixel moves toward the colour by the glyph's coverage.
// What falls outside the raster is left out. Raises EngineError as
// RequireTextFont does, and for a raster that is not 24-bit.
void DrawText(Raster& raster, int x, int baseline, std::string_view text, int pixelSize, Rgb colour);

// DrawText with the glyphs' box centred on (centreX, centreY).
void DrawTextCentred(Raster& raster, int centreX, int centreY, std::string_view text, int pixelSize,
                     Rgb colour);

} // namespace vornalis
