#include "compose/Preview.h"

#include "raster/RgbRows.h"

#include <algorithm>
#include <cstring>

namespace vornalis {

namespace {

constexpr int kMargin = 8;
constexpr int kRowPitch = kThumbnailHeight + kMargin;
constexpr std::uint8_t kBackgroundLevel = 224;

// The spread pixels under one thumbnail pixel along one axis. In units of
// 1/thumbnailSize spread pixels, thumbnail pixel t covers
// [t x spreadSize, (t + 1) x spreadSize) and spread pixel s covers
// [s x thumbnailSize, (s + 1) x thumbnailSize); a spread pixel's weight is
// the length they share, and the weights of one thumbnail pixel add up to
// spreadSize.
struct BoxSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t thumbnailSize = 0;

    BoxSpan(std::int64_t t, std::int64_t spreadSize, std::int64_t thumbnailSizeIn)
        : begin(t * spreadSize), end((t + 1) * spreadSize), thumbnailSize(thumbnailSizeIn) {
        first = begin / thumbnailSize;
        last = (end - 1) / thumbnailSize;
    }

    std::int64_t Weight(std::int64_t s) const {
        return std::min(end, (s + 1) * thumbnailSize) - std::max(begin, s * thumbnailSize);
    }
};

int ThumbnailWidth(const Raster& spread) {
    const std::int64_t scaled = std::int64_t{spread.width} * kThumbnailHeight;
    return static_cast<int>((2 * scaled + spread.height) / (2 * std::int64_t{spread.height}));
}

} // namespace

Thumbnail MakeThumbnail(const Raster& spread) {
    CheckEncodable(spread);
    Thumbnail thumbnail;
    thumbnail.width = ThumbnailWidth(spread);
    if (thumbnail.width == 0) {
        return thumbnail; // a spread over 400 times as high as wide
    }
    CheckRasterSize(thumbnail.width, kThumbnailHeight);
    const auto width = static_cast<std::size_t>(thumbnail.width);
    thumbnail.pixels.resize(width * kThumbnailHeight * 3);

    const RgbRowConverter converter(spread);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(spread.width) * 3);
    std::vector<std::uint64_t> columnSums(rgb.size());
    std::int64_t convertedRow = -1;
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
                out[x * 3 + 2 - c] = static_cast<std::uint8_t>((sums[c] + totalWeight / 2) / totalWeight);
            }
        }
    }
    return thumbnail;
}

void MakePreviewSheet(Raster& sheet, const std::vector<Thumbnail>& thumbnails) {
    const std::size_t rowCount = (thumbnails.size() + 1) / 2;
    std::int64_t width = 0;
    for (std::size_t row = 0; row < rowCount; ++row) {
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
        if (thumbnail.width == 0) {
            continue;
        }
        const int top = kMargin + static_cast<int>(k / 2) * kRowPitch;
        const int left = k % 2 == 0 ? kMargin : 2 * kMargin + thumbnails[k - 1].width;
        const auto rowBytes = static_cast<std::size_t>(thumbnail.width) * 3;
        for (int y = 0; y < kThumbnailHeight; ++y) {
            std::memcpy(sheet.Row(top + y) + static_cast<std::size_t>(left) * 3,
                        thumbnail.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        }
    }
}

} // namespace vornalis
