/*
 * Builds a booklet's preview sheet from its spreads. MakeThumbnail box-filters each spread down to
 * kThumbnailHeight rows of blue, green, red bytes. It converts spread rows to RGB with
 * RgbRowConverter, sums them by weight per column, then sums those columns by weight. LabelSpread
 * turns a spread's place in the booklet into the texts and centre fractions that LabelStrip later
 * draws. MakePreviewSheet needs one PreviewLabels per thumbnail, in the same order; it lays the
 * thumbnails out two per row, each above its label strip.
 */
#include "compose/Preview.h"

#include "Error.h"
#include "lists/Signatures.h"
#include "raster/RgbRows.h"
#include "text/TextDrawing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace vornalis {

namespace {

constexpr int kMargin = 8;
constexpr int kLabelStrip = 40;
// Each sheet row holds a thumbnail, its label strip and one margin below: 200 + 40 + 8 = 248
// pixels.
constexpr int kRowPitch = kThumbnailHeight + kLabelStrip + kMargin;
constexpr std::uint8_t kBackgroundLevel = 224;
constexpr Rgb kLabelColour{32, 32, 32};
// The middle of each label line, from the strip's top.
constexpr int kPageLabelMiddle = 11;
constexpr int kSpreadLabelMiddle = 29;

// The spread pixels under one thumbnail pixel along one axis. In units of
// 1/thumbnailSize spread pixels, thumbnail pixel t covers
// [t x spreadSize, (t + 1) x spreadSize) and spread pixel s covers
// [s x thumbnailSize, (s + 1) x thumbnailSize); a spread pixel's weight is
// the length they share, and the weights of one thumbnail pixel add up to
// spreadSize.
struct BoxSpan {
    // first and last are the spread pixels the span touches; begin and end are in the scaled units
    // above. For spread 500 and thumbnail 200, t = 1 gives begin 500 and end 1000, so pixels 2 to
    // 4 with weights 100, 200 and 200, which add up to 500.
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t thumbnailSize = 0;

    BoxSpan(std::int64_t t, std::int64_t spreadSize, std::int64_t thumbnailSizeIn)
        : begin(t * spreadSize), end((t + 1) * spreadSize), thumbnailSize(thumbnailSizeIn) {
        first = begin / thumbnailSize;
        // Taking end - 1 keeps a span that ends exactly on a pixel boundary from reaching into the
        // next pixel.
        last = (end - 1) / thumbnailSize;
    }

    std::int64_t Weight(std::int64_t s) const {
        return std::min(end, (s + 1) * thumbnailSize) - std::max(begin, s * thumbnailSize);
    }
};

int ThumbnailWidth(const Raster& spread) {
    const std::int64_t scaled = std::int64_t{spread.width} * kThumbnailHeight;
    // This is scaled / height rounded half up. For width 300 and height 450: (120000 + 450) / 900
    // gives 133.
    return static_cast<int>((2 * scaled + spread.height) / (2 * std::int64_t{spread.height}));
}

std::string PageLabel(const std::vector<BookletPage>& booklet, std::size_t page) {
    // at() throws std::out_of_range when the page lies outside the booklet.
    return std::to_string(page + 1) + (booklet.at(page).IsBlank() ? " (blank)" : "");
}

// The strip under a thumbnail, as wide as it, with its labels drawn in.
Raster LabelStrip(int width, const PreviewLabels& labels) {
    Raster strip;
    strip.Reset(width, kLabelStrip, 24);
    std::fill(strip.pixels.begin(), strip.pixels.end(), kBackgroundLevel);
    // Turns a fraction of the spread's width into a strip column, truncated. For width 301, 0.25
    // gives 75.
    const auto at = [width](double share) { return static_cast<int>(share * width); };
    DrawTextCentred(strip, at(labels.leftCentre), kPageLabelMiddle, labels.leftPage, kPreviewLabelPixels,
                    kLabelColour);
    DrawTextCentred(strip, at(labels.rightCentre), kPageLabelMiddle, labels.rightPage, kPreviewLabelPixels,
                    kLabelColour);
    DrawTextCentred(strip, width / 2, kSpreadLabelMiddle, labels.spread, kPreviewLabelPixels, kLabelColour);
    return strip;
}

// Rows of 24-bit pixels, stride bytes apart, onto the sheet at (left, top).
void CopyRows(Raster& sheet, int left, int top, const std::uint8_t* rows, std::size_t stride, int width,
              int height) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(sheet.Row(top + y) + static_cast<std::size_t>(left) * 3,
                    rows + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 3);
    }
}

} // namespace

PreviewLabels LabelSpread(const std::string& name, std::size_t spreadIndex,
                          const std::vector<BookletPage>& booklet, Binding binding,
                          std::size_t sheetsPerGroup, const SpreadAreas& areas, bool turned) {
    const SpreadPlace place = PlaceSpread(booklet.size(), sheetsPerGroup, spreadIndex, binding);
    const PagePair pair = place.pages;
    PreviewLabels labels;
    labels.spread = name + " · sheet " + std::to_string(SheetOfSpread(spreadIndex) + 1) +
                    (IsBackOfSheet(spreadIndex) ? " inside" : " outside");
    // A sheetsPerGroup of 0 means the pages are not grouped, so no group is named.
    if (sheetsPerGroup != 0) {
        labels.spread += " · group " + std::to_string(place.group + 1);
    }
    labels.leftPage = PageLabel(booklet, pair.left);
    labels.rightPage = PageLabel(booklet, pair.right);
    const double width = static_cast<double>(areas.rightStart) + areas.rightWidth;
    // With an empty width the centres keep their defaults of 0.25 and 0.75.
    if (width > 0) {
        labels.leftCentre = areas.leftWidth / 2.0 / width;
        labels.rightCentre = (areas.rightStart + areas.rightWidth / 2.0) / width;
    }
    // A half turn mirrors the spread, so centre c moves to 1 - c and the two pages trade sides.
    // For example, 0.2 and 0.7 become 0.3 and 0.8.
    if (turned) {
        std::swap(labels.leftPage, labels.rightPage);
        // The old left centre is saved because the next line overwrites it.
        const double leftCentre = labels.leftCentre;
        labels.leftCentre = 1 - labels.rightCentre;
        labels.rightCentre = 1 - leftCentre;
    }
    return labels;
}

Thumbnail MakeThumbnail(const Raster& spread) {
    CheckEncodable(spread);
    Thumbnail thumbnail;
    thumbnail.width = ThumbnailWidth(spread);
    // The thumbnail keeps no pixels, and MakePreviewSheet skips it.
    if (thumbnail.width == 0) {
        return thumbnail; // a spread over 400 times as high as wide
    }
    CheckRasterSize(thumbnail.width, kThumbnailHeight);
    const auto width = static_cast<std::size_t>(thumbnail.width);
    thumbnail.pixels.resize(width * kThumbnailHeight * 3);

    const RgbRowConverter converter(spread);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(spread.width) * 3);
    std::vector<std::uint64_t> columnSums(rgb.size());
    // Neighbouring thumbnail rows can share a spread row: with 300 spread rows, thumbnail row 0
    // covers rows 0 to 1 and row 1 covers rows 1 to 2. The cache saves converting the shared row
    // twice.
    std::int64_t convertedRow = -1;
    // Row weights add up to the spread's height and column weights to its width, so every pixel's
    // total weight is their product.
    const std::uint64_t totalWeight = std::uint64_t(spread.width) * std::uint64_t(spread.height);
    for (int y = 0; y < kThumbnailHeight; ++y) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        const BoxSpan rows(y, spread.height, kThumbnailHeight);
        for (std::int64_t sy = rows.first; sy <= rows.last; ++sy) {
            if (sy != convertedRow) {
                converter.Convert(static_cast<int>(sy), rgb.data());
                convertedRow = sy;
            }
            const auto weight = static_cast<std::uint64_t>(rows.Weight(sy));
            for (std::size_t k = 0; k < rgb.size(); ++k) {
                // columnSums holds, for each column and channel, the row-weighted sum across this
                // thumbnail row.
                columnSums[k] += weight * rgb[k];
            }
        }
        std::uint8_t* out = thumbnail.pixels.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            const BoxSpan columns(static_cast<std::int64_t>(x), spread.width, thumbnail.width);
            std::uint64_t sums[3] = {0, 0, 0};
            for (std::int64_t sx = columns.first; sx <= columns.last; ++sx) {
                const auto weight = static_cast<std::uint64_t>(columns.Weight(sx));
                for (int c = 0; c < 3; ++c) {
                    sums[c] += weight * columnSums[static_cast<std::size_t>(sx) * 3 + c];
                }
            }
            // Red, green, blue sums into the blue, green, red order of the rows.
            for (int c = 0; c < 3; ++c) {
                // Adding half the total weight rounds to the nearest level instead of truncating.
                out[x * 3 + 2 - c] = static_cast<std::uint8_t>((sums[c] + totalWeight / 2) / totalWeight);
            }
        }
    }
    return thumbnail;
}

void MakePreviewSheet(Raster& sheet, const std::vector<Thumbnail>& thumbnails,
                      const std::vector<PreviewLabels>& labels) {
    if (labels.size() != thumbnails.size()) {
        throw EngineError("the preview has " + std::to_string(labels.size()) + " labels for " +
                          std::to_string(thumbnails.size()) + " spreads");
    }
    // Each row holds the a and b side of one sheet. Five thumbnails give three rows, and the last
    // row has only an a side.
    const std::size_t rowCount = (thumbnails.size() + 1) / 2;
    std::int64_t width = 0;
    for (std::size_t row = 0; row < rowCount; ++row) {
        // A row is margin, a side, margin, b side, margin. Widths 300 and 310 give 634, and the
        // widest row sets the sheet's width.
        std::int64_t right = kMargin + thumbnails[2 * row].width;
        if (2 * row + 1 < thumbnails.size()) {
            right += kMargin + thumbnails[2 * row + 1].width;
        }
        width = std::max(width, right + kMargin);
    }
    const std::int64_t height = kMargin + static_cast<std::int64_t>(rowCount) * kRowPitch;
    sheet.Reset(width, height, 24);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), kBackgroundLevel);

    for (std::size_t k = 0; k < thumbnails.size(); ++k) {
        const Thumbnail& thumbnail = thumbnails[k];
        // A b side beside a skipped a side still reads its width of 0 and so stands at 2 × 8 = 16.
        if (thumbnail.width == 0) {
            continue;
        }
        const int top = kMargin + static_cast<int>(k / 2) * kRowPitch;
        // A b side starts one margin after its a side, which itself starts one margin in.
        const int left = k % 2 == 0 ? kMargin : 2 * kMargin + thumbnails[k - 1].width;
        CopyRows(sheet, left, top, thumbnail.pixels.data(), static_cast<std::size_t>(thumbnail.width) * 3,
                 thumbnail.width, kThumbnailHeight);
        const Raster strip = LabelStrip(thumbnail.width, labels[k]);
        CopyRows(sheet, left, top + kThumbnailHeight, strip.pixels.data(), strip.stride, strip.width,
                 kLabelStrip);
    }
}

} // namespace vornalis
