#include "run/SpreadMake.h"

#include "BackgroundTask.h"
#include "codecs/Formats.h"
#include "compose/BlankPage.h"
#include "compose/Creep.h"
#include "compose/HalfTurn.h"
#include "compose/PageHalf.h"
#include "compose/SpreadCompose.h"
#include "compose/TrueColour.h"
#include "decode/PageDecode.h"
#include "decode/PageProbe.h"
#include "lists/Paths.h"
#include "lists/Signatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace vornalis {

namespace {

// The page file, or the half of it, that a booklet page shows, and what its decoder warned of.
DecodeWarning AssignBookletPage(Raster& image, std::vector<std::uint8_t>& pageFile,
                                const SpreadRecipe& recipe, const BookletPage& page) {
    DecodeWarning warning = AFAssign(image, recipe.pageList, *page.file, recipe.sourceFolderText, pageFile);
    KeepHalf(image, page.part, page.overlap, recipe.binding);
    return warning;
}

// Tells in warnings of a page its decoder had to mend.
void KeepDecodeWarning(DecodeWarning warning, const SpreadRecipe& recipe, const BookletPage& page,
                       std::vector<RunWarning>& warnings) {
    if (!warning) {
        return;
    }
    RunWarning damaged;
    damaged.kind = RunWarning::Kind::damagedPage;
    damaged.pages = {BookletPageText(recipe.pageList, page)};
    damaged.detail = std::move(*warning);
    warnings.push_back(std::move(damaged));
}

// Booklet page k: decoded, or made for a dummy booklet; a blank page is left
// to the caller. A page its decoder had to mend is told of in warnings.
void DecodeUnlessBlank(Raster& image, std::vector<std::uint8_t>& pageFile, const SpreadRecipe& recipe,
                       std::size_t k, std::vector<RunWarning>& warnings) {
    const BookletPage& page = recipe.booklet.at(k);
    if (page.IsBlank()) {
        return;
    }
    if (recipe.dummy) {
        MakeDummyPage(image, *recipe.dummy, k, recipe.booklet.size(), recipe.binding);
    } else {
        KeepDecodeWarning(AssignBookletPage(image, pageFile, recipe, page), recipe, page, warnings);
    }
}

// The page list's first page as the booklet shows it: its first half when it is split.
BookletPage FirstPageShown(const std::vector<BookletPage>& booklet) {
    const auto found = std::find_if(booklet.begin(), booklet.end(),
                                    [](const BookletPage& page) { return page.file == std::size_t{0}; });
    return found != booklet.end() ? *found : BookletPage::Whole(0);
}

// Decodes page i (first) and its partner, then makes the blank ones.
void AssignPages(Raster& pageI, Raster& partner, std::vector<std::uint8_t>& pageFile,
                 const SpreadRecipe& recipe, std::size_t i, std::size_t partnerIndex,
                 std::vector<RunWarning>& warnings) {
    const BookletPage& first = recipe.booklet.at(i);
    const BookletPage& second = recipe.booklet.at(partnerIndex);
    DecodeUnlessBlank(pageI, pageFile, recipe, i, warnings);
    DecodeUnlessBlank(partner, pageFile, recipe, partnerIndex, warnings);
    if (first.IsBlank() && second.IsBlank() && recipe.dummy) {
        MakeBlankPage(pageI, recipe.dummy->width, recipe.dummy->height);
    } else if (first.IsBlank() && second.IsBlank()) {
        AssignBookletPage(pageI, pageFile, recipe, FirstPageShown(recipe.booklet));
    }
    if (second.IsBlank()) {
        MakeBlankPage(partner, pageI.width, pageI.height);
    }
    if (first.IsBlank()) {
        MakeBlankPage(pageI, partner.width, partner.height);
    }
}

// Booklet page k beside its partner, as far as its header tells. A half counts
// as its whole page, which is decoded before it is cut.
PageEstimate EstimateBookletPage(const SpreadRecipe& recipe, std::size_t k, std::size_t partner) {
    if (recipe.dummy) {
        PageHeader made;
        made.width = recipe.dummy->width;
        made.height = recipe.dummy->height;
        made.bitsPerPixel = 24;
        return {made, 0};
    }
    const BookletPage& page = recipe.booklet.at(k);
    if (page.file) {
        return ProbePage(recipe.pageList, *page.file, recipe.sourceFolderText);
    }
    PageEstimate blank =
        ProbePage(recipe.pageList, recipe.booklet.at(partner).file.value_or(0), recipe.sourceFolderText);
    if (blank.header) {
        blank.header->bitsPerPixel = 24;
    }
    return blank;
}

PageEstimate TrueColourLeft(PageEstimate left) {
    if (left.header && left.header->bitsPerPixel < 24) {
        left.header->bitsPerPixel = 24;
    }
    return left;
}

// The sheet, and for a resampled spread its 24-bit copy (unless it is 24-bit
// already) and the resampler's rows: a few float rows of the sheet for each
// row the filter reaches at the scale, and one of the spread.
std::uint64_t SheetBytes(const SheetFit& fit, const SheetPixels& spread, int spreadBitsPerPixel) {
    const SheetPixels sheet = TurnedLike(fit.sheet, spread.width, spread.height);
    if (sheet.width <= 0 || sheet.height <= 0 ||
        static_cast<std::uint64_t>(sheet.width) * static_cast<std::uint64_t>(sheet.height) >
            kMaxRasterPixels) {
        return 0;
    }
    const auto rows = static_cast<std::uint64_t>(sheet.height);
    if (KeepsItsPixels(spread.width, spread.height, fit.scale)) {
        return RowStride(sheet.width, spreadBitsPerPixel) * rows;
    }
    const auto spreadWidth = static_cast<std::uint64_t>(spread.width);
    const std::uint64_t copy =
        spreadBitsPerPixel == 24 ? 0 : spreadWidth * 3 * static_cast<std::uint64_t>(spread.height);
    const auto filterRows = static_cast<std::uint64_t>(std::ceil(4 / std::min(fit.scale, 1.0))) + 4;
    const std::uint64_t resampling =
        (static_cast<std::uint64_t>(sheet.width) * filterRows + spreadWidth) * 3 * 4;
    return RowStride(sheet.width, 24) * rows + copy + resampling;
}

} // namespace

namespace {

// The width booklet page k shows of its page file: a half's columns, else the whole header's.
std::int64_t ShownWidth(const SpreadRecipe& recipe, std::size_t k, const PageHeader& header) {
    const BookletPage& page = recipe.booklet.at(k);
    if (page.IsBlank() || page.part == PagePart::whole) {
        return header.width;
    }
    return HalfColumns(header.width, page.part, page.overlap, recipe.binding).count;
}

// A half whose overlap its page cannot hold is refused by the header, as the cut would refuse it.
void RefuseUnfitHalf(const SpreadRecipe& recipe, std::size_t k, const PageEstimate& estimate) {
    if (estimate.header) {
        ShownWidth(recipe, k, *estimate.header);
    }
}

SpreadPlace PlaceOf(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    return PlaceSpread(recipe.booklet.size(), recipe.signatureSheets, spreadIndex, recipe.binding);
}

// The size of booklet page k by its header when it can be decoded straight
// into its place in a spread: a whole page file in a format whose decoder
// does that, of 24 bits per pixel, which every later step keeps as it is.
std::optional<PageSize> SizeToDecodeInPlace(const SpreadRecipe& recipe, std::size_t k) {
    const BookletPage& page = recipe.booklet.at(k);
    if (!page.file || page.part != PagePart::whole || *page.file >= recipe.pageList.size()) {
        return std::nullopt;
    }
    const FileFormat* format = FormatByExtension(ExtensionOf(recipe.pageList[*page.file]));
    if (format == nullptr || !format->decodesIntoPlace) {
        return std::nullopt;
    }
    const PageEstimate estimate = ProbePage(recipe.pageList, *page.file, recipe.sourceFolderText);
    if (!estimate.header || estimate.header->bitsPerPixel != 24) {
        return std::nullopt;
    }
    return PageSize{estimate.header->width, estimate.header->height};
}

// The spread's layout when both its pages can be decoded straight into it
// (and no creep shift moves them); nothing otherwise.
std::optional<SpreadLayout> InPlaceLayout(const SpreadRecipe& recipe, const PagePair& pair,
                                          std::int32_t shift) {
    if (recipe.dummy || shift != 0) {
        return std::nullopt;
    }
    const std::optional<PageSize> left = SizeToDecodeInPlace(recipe, pair.left);
    const std::optional<PageSize> right = left ? SizeToDecodeInPlace(recipe, pair.right) : std::nullopt;
    if (!right) {
        return std::nullopt;
    }
    return LayOutSpread(*left, *right, recipe.Nodo, recipe.align, 24);
}

// Hands a raster's pixel buffer to another for as long as it lives.
class LentPixels {
public:
    LentPixels(Raster& owner, Raster& borrower) : owner_(owner), borrower_(borrower) {
        borrower_.pixels = std::move(owner_.pixels);
    }
    ~LentPixels() { owner_.pixels = std::move(borrower_.pixels); }
    LentPixels(const LentPixels&) = delete;
    LentPixels& operator=(const LentPixels&) = delete;

private:
    Raster& owner_;
    Raster& borrower_;
};

// The buffers a spread's page files are read into: the partner page's too
// when the two pages are decoded at once.
struct PageFileBuffers {
    std::vector<std::uint8_t>& pageFile;
    std::vector<std::uint8_t>* partnerPageFile = nullptr;
};

// Booklet page k decoded into `page`; true when it came out at the size and
// format its header gave (a file changed since may differ).
bool DecodeAsItsHeaderSaid(Raster& page, std::vector<std::uint8_t>& pageFile, const SpreadRecipe& recipe,
                           std::size_t k, const PageSize& size, std::vector<RunWarning>& warnings) {
    const BookletPage& booklet = recipe.booklet.at(k);
    KeepDecodeWarning(AFAssign(page, recipe.pageList, *booklet.file, recipe.sourceFolderText, pageFile),
                      recipe, booklet, warnings);
    return page.bitsPerPixel == 24 && page.width == size.width && page.height == size.height;
}

// Booklet page k decoded into `page`, whose buffer holds the spread, at its
// place there; true when it lies there as its header said.
bool DecodeIntoPlace(Raster& page, std::vector<std::uint8_t>& pageFile, const SpreadRecipe& recipe,
                     std::size_t k, const RowPlace& place, const PageSize& size,
                     std::vector<RunWarning>& warnings) {
    struct PlaceGiven {
        Raster& raster;
        ~PlaceGiven() { raster.place.reset(); }
    } const given{page};
    page.place = place;
    page.stride = 0; // only a Reset into the place lays the page there
    return DecodeAsItsHeaderSaid(page, pageFile, recipe, k, size, warnings) && page.InItsPlace();
}

// Lays a 24-bit page's rows at their place in the spread's buffer.
void CopyIntoPlace(const Raster& page, Raster& spread, const RowPlace& place) {
    const std::size_t rowBytes = static_cast<std::size_t>(page.width) * 3;
    for (int y = 0; y < page.height; ++y) {
        std::memcpy(spread.pixels.data() + place.origin + static_cast<std::size_t>(y) * place.stride,
                    page.Row(y), rowBytes);
    }
}

// What a page's decode came to, kept until the decodes before it are known.
struct DecodeOutcome {
    bool asItsHeaderSaid = false;
    std::exception_ptr failure;
    std::vector<RunWarning> warnings;

    template <class Decode> void Run(Decode&& decode) {
        try {
            asItsHeaderSaid = decode(warnings);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // True when the page came out as its header said; raises what the decode raised.
    bool Settle() const {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return asItsHeaderSaid;
    }
};

// The spread's two pages decoded at once: the right page on a thread of its
// own into rightImage, with its file in the partner's buffer, and then copied to
// its place; the left page straight into its place meanwhile. It ends as the
// two decodes one after the other, page i of its group first, would: the
// first page's failure is raised before the second's, and their warnings
// come in that order.
bool DecodeBothAtOnce(Raster& spread, Raster& rightImage, const PageFileBuffers& files,
                      const SpreadRecipe& recipe, const PagePair& pair, bool leftFirst,
                      const SpreadLayout& layout, std::vector<RunWarning>& found) {
    DecodeOutcome left;
    DecodeOutcome right;
    BackgroundTask rightTask;
    rightTask.Start([&] {
        right.Run([&](std::vector<RunWarning>& warnings) {
            return DecodeAsItsHeaderSaid(rightImage, *files.partnerPageFile, recipe, pair.right, layout.right,
                                         warnings);
        });
    });
    left.Run([&](std::vector<RunWarning>& warnings) {
        return DecodeIntoPlace(spread, files.pageFile, recipe, pair.left, layout.LeftPlace(), layout.left,
                               warnings);
    });
    rightTask.Join();
    const DecodeOutcome& first = leftFirst ? left : right;
    const DecodeOutcome& second = leftFirst ? right : left;
    if (!first.Settle() || !second.Settle()) {
        return false;
    }
    CopyIntoPlace(rightImage, spread, layout.RightPlace());
    for (const DecodeOutcome* outcome : {&first, &second}) {
        found.insert(found.end(), outcome->warnings.begin(), outcome->warnings.end());
    }
    return true;
}

// The spread's two pages decoded straight into their places one after the
// other, page i of its group first.
bool DecodeInTurn(Raster& spread, std::vector<std::uint8_t>& pageFile, const SpreadRecipe& recipe,
                  const PagePair& pair, bool leftFirst, const SpreadLayout& layout,
                  std::vector<RunWarning>& found) {
    const auto decodeLeft = [&] {
        return DecodeIntoPlace(spread, pageFile, recipe, pair.left, layout.LeftPlace(), layout.left, found);
    };
    const auto decodeRight = [&] {
        Raster right;
        const LentPixels lent(spread, right);
        return DecodeIntoPlace(right, pageFile, recipe, pair.right, layout.RightPlace(), layout.right, found);
    };
    // The left page goes in last or first; either way the spread keeps its colour table and traits.
    return leftFirst ? decodeLeft() && decodeRight() : decodeRight() && decodeLeft();
}

// Spread i composed in `spread` with each page decoded straight into its
// place, and what the decoders warned of added to warnings; false, the
// spread unmade and nothing added, when a page did not come out as its
// header said.
bool ComposeInPlace(Raster& spread, Raster& rightImage, const PageFileBuffers& files,
                    const SpreadRecipe& recipe, const PagePair& pair, bool leftFirst,
                    const SpreadLayout& layout, std::vector<RunWarning>& warnings) {
    spread.pixels.resize(layout.stride * static_cast<std::size_t>(layout.height));
    std::vector<RunWarning> found;
    if (!(files.partnerPageFile != nullptr
              ? DecodeBothAtOnce(spread, rightImage, files, recipe, pair, leftFirst, layout, found)
              : DecodeInTurn(spread, files.pageFile, recipe, pair, leftFirst, layout, found))) {
        return false;
    }
    FinishLaidOutSpread(spread, layout);
    warnings.insert(warnings.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    return true;
}

// A colour right page reduced to the left page's colour table.
RunWarning ReducedColour(const SpreadRecipe& recipe, const PagePair& pair) {
    RunWarning reduced;
    reduced.kind = RunWarning::Kind::reducedColour;
    reduced.pages = {BookletPageText(recipe.pageList, recipe.booklet.at(pair.left)),
                     BookletPageText(recipe.pageList, recipe.booklet.at(pair.right))};
    return reduced;
}

// Spread i as ComposeSpreadOf leaves it: where its pages lie, and what it warns of.
struct ComposedSpread {
    SpreadAreas areas;
    std::vector<RunWarning> warnings;
};

// Spread i composed in LeftImage, its page numbers on, not yet turned.
ComposedSpread ComposeSpreadOf(Raster& LeftImage, Raster& RightImage, const PageFileBuffers& files,
                               const SpreadRecipe& recipe, std::size_t spreadIndex) {
    const SpreadPlace place = PlaceOf(recipe, spreadIndex);
    const PagePair pair = place.pages;
    std::vector<RunWarning> warnings;
    // Groups start at multiples of 4 and hold an even number of spreads, so page
    // i of the spread's group is the one whose index has the spread's parity.
    const bool leftFirst = pair.left % 2 == spreadIndex % 2;
    const std::int32_t shift = CreepShift(recipe.creep, place.sheet, place.groupSheets);
    SpreadAreas areas;
    if (const auto layout = InPlaceLayout(recipe, pair, shift);
        layout && ComposeInPlace(LeftImage, RightImage, files, recipe, pair, leftFirst, *layout, warnings)) {
        const auto leftWidth = static_cast<std::int32_t>(layout->left.width);
        areas = {leftWidth, leftWidth + recipe.Nodo, static_cast<std::int32_t>(layout->right.width)};
    } else {
        if (leftFirst) {
            AssignPages(LeftImage, RightImage, files.pageFile, recipe, pair.left, pair.right, warnings);
        } else {
            AssignPages(RightImage, LeftImage, files.pageFile, recipe, pair.right, pair.left, warnings);
        }
        if (recipe.keepColour) {
            MakeTrueColour(LeftImage);
        } else if (!recipe.booklet.at(pair.right).IsBlank() && LosesColour(LeftImage, RightImage)) {
            warnings.push_back(ReducedColour(recipe, pair));
        }
        const std::int32_t leftWidth = LeftImage.width;
        const std::int32_t rightWidth = RightImage.width;
        // The composition refuses a gutter the spread cannot hold, so the right page's start is
        // worked out only once it has been accepted.
        ComposeSpread(LeftImage, RightImage, recipe.Nodo, shift, recipe.align);
        areas = {leftWidth, leftWidth + recipe.Nodo, rightWidth};
    }
    for (RunWarning& warning : warnings) {
        warning.spreadIndex = spreadIndex;
    }
    DrawPageNumbers(LeftImage, areas, pair.left + 1, pair.right + 1, recipe.pageNumbers,
                    recipe.pageNumberPixels);
    return {areas, std::move(warnings)};
}

// Spread i composed in LeftImage and turned for a turned back.
ComposedSpread MakeTurnedSpread(Raster& LeftImage, Raster& RightImage, const PageFileBuffers& files,
                                const SpreadRecipe& recipe, std::size_t spreadIndex) {
    ComposedSpread composed = ComposeSpreadOf(LeftImage, RightImage, files, recipe, spreadIndex);
    if (recipe.rotateBacks && IsBackOfSheet(spreadIndex)) {
        TurnHalfWay(LeftImage);
    }
    return composed;
}

} // namespace

SpreadAreas MakeSpread(Raster& LeftImage, Raster& RightImage, const SpreadRecipe& recipe,
                       std::size_t spreadIndex) {
    std::vector<std::uint8_t> pageFile;
    return MakeTurnedSpread(LeftImage, RightImage, {pageFile}, recipe, spreadIndex).areas;
}

SpreadSide MakeSpreadSide(SpreadRasters& rasters, const SpreadRecipe& recipe, std::size_t spreadIndex,
                          PageDecoding decoding) {
    const PageFileBuffers files{rasters.pageFile,
                                decoding == PageDecoding::bothAtOnce ? &rasters.partnerPageFile : nullptr};
    if (!recipe.sheetFit) {
        ComposedSpread made =
            MakeTurnedSpread(rasters.LeftImage, rasters.RightImage, files, recipe, spreadIndex);
        return {&rasters.LeftImage, made.areas, {}, std::move(made.warnings)};
    }
    ComposedSpread composed =
        ComposeSpreadOf(rasters.LeftImage, rasters.RightImage, files, recipe, spreadIndex);
    const Raster& spread = rasters.LeftImage;
    ComposeSheet(rasters.sheet, spread, *recipe.sheetFit, rasters.rgb);
    if (recipe.rotateBacks && IsBackOfSheet(spreadIndex)) {
        TurnHalfWay(rasters.sheet);
    }
    return {&rasters.sheet, composed.areas, SpanOnSheet(spread.width, spread.height, *recipe.sheetFit),
            std::move(composed.warnings)};
}

std::optional<SheetPixels> ProbeSpreadSize(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    const PagePair pair = PlaceOf(recipe, spreadIndex).pages;
    const PageEstimate left = EstimateBookletPage(recipe, pair.left, pair.right);
    const PageEstimate right = EstimateBookletPage(recipe, pair.right, pair.left);
    if (!left.header || !right.header) {
        return std::nullopt;
    }
    return SheetPixels{ShownWidth(recipe, pair.left, *left.header) + recipe.Nodo +
                           ShownWidth(recipe, pair.right, *right.header),
                       std::max(left.header->height, right.header->height)};
}

SpreadNeed EstimateSpread(const SpreadRecipe& recipe, std::size_t spreadIndex) {
    const PagePair pair = PlaceOf(recipe, spreadIndex).pages;
    PageEstimate left = EstimateBookletPage(recipe, pair.left, pair.right);
    const PageEstimate right = EstimateBookletPage(recipe, pair.right, pair.left);
    RefuseUnfitHalf(recipe, pair.left, left);
    RefuseUnfitHalf(recipe, pair.right, right);
    if (recipe.keepColour) {
        left = TrueColourLeft(left);
    }
    SpreadNeed need = EstimateSpreadNeed(left, right, recipe.Nodo);
    if (recipe.sheetFit && left.header && right.header) {
        const SheetPixels spread{left.header->width + recipe.Nodo + right.header->width,
                                 std::max(left.header->height, right.header->height)};
        need.sheetBytes = SheetBytes(*recipe.sheetFit, spread, left.header->bitsPerPixel);
    }
    return need;
}

std::optional<ShownPageWidth> NarrowestPage(const SpreadRecipe& recipe) {
    std::optional<ShownPageWidth> narrowest;
    for (std::size_t k = 0; k < recipe.booklet.size(); ++k) {
        if (recipe.booklet[k].IsBlank()) {
            continue;
        }
        const PageEstimate page = EstimateBookletPage(recipe, k, k);
        if (!page.header) {
            continue;
        }
        const std::int64_t width = ShownWidth(recipe, k, *page.header);
        if (!narrowest || width < narrowest->width) {
            narrowest = ShownPageWidth{k, width};
        }
    }
    return narrowest;
}

std::optional<RunWarning> OversizedSpread(const SpreadRecipe& recipe, std::size_t spreadIndex,
                                          const SpreadNeed& need) {
    if (recipe.dummy) {
        return std::nullopt; // its pages are all of one size
    }
    const PagePair pair = PlaceOf(recipe, spreadIndex).pages;
    const PageEstimate left = EstimateBookletPage(recipe, pair.left, pair.right);
    const PageEstimate right = EstimateBookletPage(recipe, pair.right, pair.left);
    if (!left.header || !right.header) {
        return std::nullopt;
    }
    const std::int64_t leftWidth = ShownWidth(recipe, pair.left, *left.header);
    const std::int64_t rightWidth = ShownWidth(recipe, pair.right, *right.header);
    const std::int64_t height = std::max(left.header->height, right.header->height);
    // In 128 bits: a header may claim any size up to 2^32 on a side.
    __extension__ using Wide = __int128;
    const Wide pagesArea = Wide{leftWidth} * left.header->height + Wide{rightWidth} * right.header->height;
    if (Wide{leftWidth + rightWidth} * height <= 2 * pagesArea) {
        return std::nullopt;
    }
    RunWarning oversized;
    oversized.kind = RunWarning::Kind::oversizedSpread;
    oversized.spreadIndex = spreadIndex;
    oversized.pages = {BookletPageText(recipe.pageList, recipe.booklet.at(pair.left)),
                       BookletPageText(recipe.pageList, recipe.booklet.at(pair.right))};
    oversized.width = leftWidth + recipe.Nodo + rightWidth;
    oversized.height = height;
    oversized.bytes = need.spreadBytes;
    return oversized;
}

} // namespace vornalis
