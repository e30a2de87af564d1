#include "lists/WidePages.h"

#include <algorithm>

namespace vornalis {

namespace {

// Products of up to three sizes and a small factor, exactly.
__extension__ using Wide = unsigned __int128;

// Sizes beyond this are refused by every decoder; below it the products stay exact.
constexpr std::int64_t kLargestSide = std::int64_t{1} << 32;

struct Ratio {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

bool Less(const Ratio& a, const Ratio& b) {
    return Wide{a.width} * b.height < Wide{b.width} * a.height;
}

bool IsPlausible(const std::optional<PageSize>& size) {
    return size && size->width > 0 && size->height > 0 && size->width <= kLargestSide &&
           size->height <= kLargestSide;
}

} // namespace

std::vector<std::size_t> FindWidePages(const std::vector<std::optional<PageSize>>& sizes) {
    std::vector<Ratio> ratios;
    for (const auto& size : sizes) {
        if (IsPlausible(size)) {
            ratios.push_back(
                {static_cast<std::uint64_t>(size->width), static_cast<std::uint64_t>(size->height)});
        }
    }
    std::vector<std::size_t> wide;
    if (ratios.empty()) {
        return wide;
    }
    std::sort(ratios.begin(), ratios.end(), Less);
    // The median as a / b + c / d over 2 (a single middle counted twice), so that
    // w / h >= 1.5 x median reads 4 w b d >= 3 h (a d + c b).
    const Ratio low = ratios[(ratios.size() - 1) / 2];
    const Ratio high = ratios[ratios.size() / 2];
    const Wide medianTimesTwo = Wide{low.width} * high.height + Wide{high.width} * low.height;
    const Wide medianBelow = Wide{low.height} * high.height;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        if (!IsPlausible(sizes[k])) {
            continue;
        }
        const auto width = static_cast<std::uint64_t>(sizes[k]->width);
        const auto height = static_cast<std::uint64_t>(sizes[k]->height);
        if (4 * Wide{width} * medianBelow >= 3 * Wide{height} * medianTimesTwo) {
            wide.push_back(k);
        }
    }
    return wide;
}

std::vector<UnfacedSpread> FindUnfacedSpreads(const std::vector<BookletPage>& booklet) {
    std::vector<UnfacedSpread> unfaced;
    for (std::size_t k = 0; k + 1 < booklet.size(); ++k) {
        const BookletPage& page = booklet[k];
        const bool firstHalf = page.file && page.part != PagePart::whole && booklet[k + 1].file == page.file;
        // Booklet index k is reading page k + 1, which must be even.
        if (firstHalf && k % 2 == 0) {
            unfaced.push_back({*page.file, k + 1});
        }
        if (firstHalf) {
            ++k;
        }
    }
    return unfaced;
}

} // namespace vornalis
