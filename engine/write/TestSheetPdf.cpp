/*
 * Encodes the printer test sheet as a two-page PDF, one page for each side. Each side is drawn
 * into a shared Raster. Its page holds only sizes, a label ("1" or "2") and a callback that owns
 * the raster, so the pixels live until EncodeImagePdf writes them. The image keeps PdfImage's
 * defaults: RGB, 8 bits, and raw samples that the PDF writer compresses.
 */
#include "write/TestSheetPdf.h"

#include "compose/TestSheet.h"
#include "raster/Raster.h"
#include "write/BookletPdf.h"
#include "write/PdfDocument.h"

#include <memory>
#include <vector>

namespace vornalis {

namespace {

// A 24-bit raster's rows as red, green, blue samples.
void WriteRgbSamples(const Raster& side, ByteSink& out) {
    // One row buffer is reused for every row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(side.width) * 3);
    for (int y = 0; y < side.height; ++y) {
        const std::uint8_t* pixels = side.Row(y);
        for (std::size_t x = 0; x < row.size(); x += 3) {
            // The raster holds each pixel as blue, green, red, and the PDF wants red first: bytes
            // 10,20,30 go out as 30,20,10.
            row[x] = pixels[x + 2];
            row[x + 1] = pixels[x + 1];
            row[x + 2] = pixels[x];
        }
        out.Write(row.data(), row.size());
    }
}

} // namespace

void EncodeTestSheetPdf(const SheetSize& sheet, ByteSink& out) {
    std::vector<PdfPage> pages;
    for (const int side : {1, 2}) {
        auto picture = std::make_shared<Raster>();
        MakeTestSheetSide(*picture, side, sheet);
        PdfPage page;
        page.image.width = picture->width;
        page.image.height = picture->height;
        page.image.writeData = [picture](ByteSink& sink) { WriteRgbSamples(*picture, sink); };
        // Points are pixels times 72 over the test sheet's resolution.
        page.width = PdfPoints(picture->width, kTestSheetDotsPerInch);
        page.height = PdfPoints(picture->height, kTestSheetDotsPerInch);
        page.label = std::to_string(side);
        pages.push_back(std::move(page));
    }
    EncodeImagePdf(pages, "Printer test", out);
}

} // namespace vornalis
