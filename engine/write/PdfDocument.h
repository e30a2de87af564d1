#pragma once

// A PDF of whole-page images, written through qpdf. This header and its
// source keep to C++17: qpdf's headers do not compile as C++20 under clang
// with libstdc++ 12, so the one file that includes them is built as C++17.

#include "codecs/ByteSink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vornalis {

// An image XObject: its size, colours and data.
struct PdfImage {
    enum class Colours { grey, rgb, indexedRgb };
    enum class Data {
        dct,                // a JPEG file's bytes
        flatePngPredictors, // a zlib stream of rows filtered as in a PNG file
        samples,            // the samples themselves, row by row, which the PDF compresses
    };

    std::int64_t width = 0;
    std::int64_t height = 0;
    Colours colours = Colours::rgb;
    std::string palette; // of an indexed image: red, green, blue bytes of each entry
    int bitsPerComponent = 8;
    Data data = Data::samples;
    std::vector<std::int64_t> colourKeyMask; // lowest and highest value of each colour masked; empty for none
    // Puts the data into the sink as `data` says; called while the PDF is
    // written, and may raise EngineError.
    std::function<void(ByteSink&)> writeData;
};

// A page exactly the size of its image, in points, the image filling it.
struct PdfPage {
    PdfImage image;
    double width = 0;
    double height = 0;
    std::string label;   // what a viewer shows as its page number
    bool turned = false; // shown and printed turned by 180 degrees
};

// Encodes the pages in order, each labelled with its label, as a document of
// that title. Image data go out as they are given, never decoded or
// recompressed; the same pages give the same bytes. Raises what writing the
// data raises, and EngineError when the PDF cannot be made.
void EncodeImagePdf(const std::vector<PdfPage>& pages, const std::string& title, ByteSink& out);

} // namespace vornalis
