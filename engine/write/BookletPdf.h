#pragma once

#include "codecs/ByteSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// One page of the booklet PDF: a finished spread file and the label a viewer
// shows for its page.
struct BookletPdfPage {
    std::string spreadFile;
    std::string label;
    bool turned = false; // the page turned by 180 degrees
};

// The booklet PDF: one page per spread file, in the order given, each page
// exactly its image at the resolution given.
struct BookletPdf {
    std::vector<BookletPdfPage> pages;
    std::string title;
    std::uint32_t dotsPerInch = 300;
};

// Encodes the booklet as a PDF file. Each image goes in as its spread file
// holds it, told apart by the file's first bytes: a JPEG file's bytes as they
// are (DCT), a PNG file's image data as they are (Flate with the PNG
// predictors; a palette as an indexed colour space, a transparent colour as a
// colour-key mask), a BMP file's pixels Flate-compressed as 8-bit RGB. The
// spread files are read while the PDF is written, one at a time. Raises
// EngineError when a spread file cannot be read or is not one a spread writer
// makes.
void EncodeBookletPdf(const BookletPdf& booklet, ByteSink& out);

// Where the backs go when the fronts go to pdfFile: "-backs" put before the
// file name's extension, or at its end when it has none.
std::string BacksPdfFile(const std::string& pdfFile);

// A page's width or height in points: pixels x 72 / dotsPerInch.
double PdfPoints(std::int64_t pixels, std::uint32_t dotsPerInch);

} // namespace vornalis
