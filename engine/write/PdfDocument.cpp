/*
 * Builds a PDF of whole-page images with qpdf and streams it into a ByteSink. EncodeImagePdf
 * starts an empty document and turns each PdfPage into a page whose content stream scales one
 * image XObject to the page's size, then adds page labels and a title before QPDFWriter writes.
 * Image bytes are not held in the document: each image stream carries a callback that runs the
 * page's writeData when the writer reaches that stream. The data then passes from writeData
 * through PipelineSink, through Flate for raw samples only, into qpdf, and out through
 * SinkPipeline. A failure raised inside that callback is kept in an exception_ptr that
 * EncodeImagePdf shares with every image, so the original error is raised instead of qpdf's.
 */
#include "write/PdfDocument.h"

#include "Error.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <exception>
#include <utility>

namespace vornalis {

namespace {

using Object = QPDFObjectHandle;

// Points are written to a ten-thousandth, trailing zeros dropped.
constexpr int kPointDecimals = 4;

// Hands bytes to a qpdf pipeline.
class PipelineSink final : public ByteSink {
public:
    explicit PipelineSink(Pipeline& pipeline) : pipeline_(pipeline) {}
    // Each write goes straight on to the pipeline, unbuffered; finishing the pipeline is left to
    // the caller.
    void Write(const std::uint8_t* data, std::size_t size) override { pipeline_.write(data, size); }

private:
    Pipeline& pipeline_;
};

// Hands what the PDF writer makes to a byte sink.
class SinkPipeline final : public Pipeline {
public:
    // The end of the writer's pipeline chain, so it has no next stage. finish does nothing, which
    // leaves flushing and closing the sink to whoever owns it.
    explicit SinkPipeline(ByteSink& out) : Pipeline("PDF file", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t size) override { out_.Write(data, size); }
    void finish() override {}

private:
    ByteSink& out_;
};

Object ColourSpace(const PdfImage& image) {
    switch (image.colours) {
    case PdfImage::Colours::grey:
        return Object::newName("/DeviceGray");
    case PdfImage::Colours::indexedRgb:
        // The highest index is the palette's entry count less one: a 768-byte palette holds 256
        // entries, giving 255. The palette's bytes serve as the lookup string.
        return Object::newArray({Object::newName("/Indexed"), Object::newName("/DeviceRGB"),
                                 Object::newInteger(static_cast<long long>(image.palette.size() / 3) - 1),
                                 Object::newString(image.palette)});
    case PdfImage::Colours::rgb:
        break;
    }
    // Reached for rgb, and for any value outside the enum.
    return Object::newName("/DeviceRGB");
}

int ColoursPerSample(const PdfImage& image) {
    // Grey and indexed pixels are one sample each; an indexed sample is a palette index.
    return image.colours == PdfImage::Colours::rgb ? 3 : 1;
}

// Each row of the PNG predictors starts with its filter type.
Object PngPredictors(const PdfImage& image) {
    // Predictor 15 lets each row pick its own PNG filter. Columns counts pixels, not bytes.
    return Object::newDictionary({
        {"/Predictor", Object::newInteger(15)},
        {"/Colors", Object::newInteger(ColoursPerSample(image))},
        {"/BitsPerComponent", Object::newInteger(image.bitsPerComponent)},
        {"/Columns", Object::newInteger(image.width)},
    });
}

// The image's data as qpdf asks for it: given samples compressed on the way,
// at the fastest level, which on scan-like pixels is four times as fast as
// the default for a tenth more bytes.
void WriteImageData(const PdfImage& image, Pipeline* pipeline) {
    // DCT and PNG-predicted data are already encoded and pass through unchanged. This path calls
    // finish itself because no Flate stage does it here.
    if (image.data != PdfImage::Data::samples) {
        PipelineSink sink(*pipeline);
        image.writeData(sink);
        pipeline->finish();
        return;
    }
    // The level is set on the class rather than on one stage, so it must be set before the stage
    // is built.
    Pl_Flate::setCompressionLevel(Z_BEST_SPEED);
    Pl_Flate compressed("image samples", pipeline, Pl_Flate::a_deflate);
    PipelineSink sink(compressed);
    image.writeData(sink);
    // Ends the deflate stream and passes the finish on downstream.
    compressed.finish();
}

// qpdf reports what a data writer raises in an error of its own; the first
// such failure is kept here to be raised as it was.
using DataFailure = std::exception_ptr;

Object ImageObject(QPDF& pdf, const PdfImage& image, DataFailure& dataFailure) {
    Object stream = Object::newStream(&pdf);
    Object dictionary = stream.getDict();
    dictionary.replaceKey("/Type", Object::newName("/XObject"));
    dictionary.replaceKey("/Subtype", Object::newName("/Image"));
    dictionary.replaceKey("/Width", Object::newInteger(image.width));
    dictionary.replaceKey("/Height", Object::newInteger(image.height));
    dictionary.replaceKey("/ColorSpace", ColourSpace(image));
    dictionary.replaceKey("/BitsPerComponent", Object::newInteger(image.bitsPerComponent));
    // Each pair is the lowest and highest value of one colour masked. For example, a grey key of 0
    // gives [0 0].
    if (!image.colourKeyMask.empty()) {
        std::vector<Object> ranges;
        for (const std::int64_t value : image.colourKeyMask) {
            ranges.push_back(Object::newInteger(value));
        }
        dictionary.replaceKey("/Mask", Object::newArray(ranges));
    }
    const bool dct = image.data == PdfImage::Data::dct;
    // Samples get FlateDecode too, because WriteImageData deflates them on the way out.
    const Object filter = Object::newName(dct ? "/DCTDecode" : "/FlateDecode");
    const Object decodeParms =
        image.data == PdfImage::Data::flatePngPredictors ? PngPredictors(image) : Object::newNull();
    // The image is captured by reference, so it must outlive writer.write(). It does, because the
    // pages vector belongs to the caller of EncodeImagePdf.
    const auto writeData = [&image, &dataFailure](Pipeline* pipeline) {
        try {
            WriteImageData(image, pipeline);
        } catch (...) {
            // Only the first failure is kept. The rethrow makes qpdf abandon the write.
            if (!dataFailure) {
                dataFailure = std::current_exception();
            }
            throw;
        }
    };
    // The data are fetched only when the writer reaches this stream. The filter declares them
    // already encoded.
    stream.replaceStreamData(writeData, filter, decodeParms);
    return stream;
}

Object PageObject(QPDF& pdf, const PdfPage& page, DataFailure& dataFailure) {
    // The same rounded objects go into both the cm matrix and the MediaBox, so the image always
    // fills the box exactly. For example, 2480 pixels at 300 dpi give 595.2 points.
    Object width = Object::newReal(page.width, kPointDecimals);
    Object height = Object::newReal(page.height, kPointDecimals);
    const Object content =
        Object::newStream(&pdf, "q " + width.unparse() + " 0 0 " + height.unparse() + " 0 0 cm /Im0 Do Q\n");
    const Object xObjects = Object::newDictionary({{"/Im0", ImageObject(pdf, page.image, dataFailure)}});
    Object dictionary = Object::newDictionary({
        {"/Type", Object::newName("/Page")},
        {"/MediaBox", Object::newArray({Object::newInteger(0), Object::newInteger(0), width, height})},
        {"/Resources", Object::newDictionary({{"/XObject", xObjects}})},
        {"/Contents", content},
    });
    // Without the turned flag, no /Rotate key is written at all.
    if (page.turned) {
        dictionary.replaceKey("/Rotate", Object::newInteger(180));
    }
    // Made indirect so that addPage can reference it from the page tree.
    return pdf.makeIndirectObject(dictionary);
}

// Every page labelled with its label alone, as a prefix without numbering.
Object PageLabels(const std::vector<PdfPage>& pages) {
    std::vector<Object> numbers;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        numbers.push_back(Object::newInteger(static_cast<long long>(i)));
        numbers.push_back(Object::newDictionary({{"/P", Object::newUnicodeString(pages[i].label)}}));
    }
    return Object::newDictionary({{"/Nums", Object::newArray(numbers)}});
}

} // namespace

void EncodeImagePdf(const std::vector<PdfPage>& pages, const std::string& title, ByteSink& out) {
    // Declared outside the try, so that it outlives the QPDF object when the catch reads it.
    DataFailure dataFailure;
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper document(pdf);
        for (const PdfPage& page : pages) {
            // false appends, keeping the pages in the given order.
            document.addPage(QPDFPageObjectHelper(PageObject(pdf, page, dataFailure)), false);
        }
        pdf.getRoot().replaceKey("/PageLabels", PageLabels(pages));
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(Object::newDictionary(
                                                 {{"/Title", Object::newUnicodeString(title)}})));

        SinkPipeline sink(out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        // With streams neither decoded nor recompressed, image bytes leave exactly as given and
        // the content streams stay plain text.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        // The ID is derived from the content, so the same pages always give the same bytes.
        writer.setDeterministicID(true);
        writer.write();
    } catch (const EngineError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        if (dataFailure) {
            std::rethrow_exception(dataFailure);
        }
        throw EngineError(std::string("the PDF could not be made: ") + error.what());
    }
}

} // namespace vornalis
