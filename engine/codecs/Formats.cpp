/*
 * Keeps one table row per file format, pairing its texts, leading bytes and other usual extensions
 * with its probe, decoder and encoders. Lookups search the rows in table order and return the
 * first match, or nullptr when no row matches. FormatChoices builds a reader's list from one text
 * field of every row.
 */
#include "codecs/Formats.h"

#include "codecs/bmp/BmpDecode.h"
#include "codecs/bmp/BmpProbe.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngChunks.h"
#include "codecs/png/PngDecode.h"
#include "codecs/png/PngProbe.h"
#include "codecs/png/PngWrite.h"

#include <algorithm>
#include <iterator>

namespace vornalis {

namespace {

constexpr std::uint8_t kJpegMagic[] = {0xFF, 0xD8};
constexpr std::uint8_t kBmpMagic[] = {'B', 'M'};
constexpr std::string_view kJpegLookalikes[] = {".jpeg"};

// A decoder that mends nothing: it decodes the whole file or refuses it.
template <void (*Decode)(const std::vector<std::uint8_t>&, Raster&)>
DecodeWarning DecodedWhole(const std::vector<std::uint8_t>& file, Raster& page) {
    Decode(file, page);
    return std::nullopt;
}

// Rows are filled in FileFormat's field order. The BMP row stops before the last field, so its
// decodesIntoPlace stays false, and only PNG has a threaded encoder.
constexpr FileFormat kFormats[] = {
    {SpreadFormat::png,
     "PNG",
     ".png",
     "PNG",
     kPngSignature,
     {},
     &ProbePng,
     &DecodedWhole<&DecodePng>,
     &EncodePng,
     &EncodePngInParallel,
     true},
    {SpreadFormat::jpg, "JPG", ".jpg", "JPEG", kJpegMagic, kJpegLookalikes, &ProbeJpeg, &DecodeJpeg,
     &EncodeJpeg, nullptr, true},
    {SpreadFormat::bmp,
     "BMP",
     ".bmp",
     "BMP",
     kBmpMagic,
     {},
     &ProbeBmp,
     &DecodedWhole<&DecodeBmp>,
     &EncodeBmp,
     nullptr},
};

template <typename Matches> const FileFormat* FindFormat(Matches matches) {
    const auto found = std::find_if(std::begin(kFormats), std::end(kFormats), matches);
    return found == std::end(kFormats) ? nullptr : found;
}

} // namespace

std::span<const FileFormat> FileFormats() {
    return kFormats;
}

const FileFormat& FormatOf(SpreadFormat format) {
    // Every SpreadFormat value has a row, so the dereferenced search always finds one.
    return *FindFormat([&](const FileFormat& row) { return row.format == format; });
}

const FileFormat* FormatByExtension(std::string_view extension) {
    return FindFormat([&](const FileFormat& row) { return row.extension == extension; });
}

const FileFormat* FormatByOptionText(std::string_view optionText) {
    return FindFormat([&](const FileFormat& row) { return row.optionText == optionText; });
}

const FileFormat* FormatByMagic(std::span<const std::uint8_t> head) {
    // A row whose magic is longer than the head is skipped; otherwise the head must begin with the
    // row's magic bytes.
    return FindFormat([&](const FileFormat& row) {
        return head.size() >= row.magic.size() &&
               std::equal(row.magic.begin(), row.magic.end(), head.begin());
    });
}

std::string FormatChoices(std::string_view FileFormat::*field) {
    std::string text;
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        // With three rows the separators are nothing, ", " and " or ", which gives "PNG, JPG or
        // BMP".
        text += i == 0 ? "" : i + 1 == std::size(kFormats) ? " or " : ", ";
        text += kFormats[i].*field;
    }
    return text;
}

} // namespace vornalis
