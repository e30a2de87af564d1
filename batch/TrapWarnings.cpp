/*
 * Builds warning lines for traps that do not stop a run. Each public function returns zero or more
 * finished lines. The source and destination checks list folders through FileNamesIn and compare
 * their entries with the page or name list. NumberOrderWarning finds an adjacent page pair that is
 * in text order but out of numeric order, and the others word what the page, booklet or run code
 * already found. Every name in a line passes through Shown, and long lists pass through
 * NameSample.
 */
#include "TrapWarnings.h"

#include "ShownNames.h"

#include "codecs/Formats.h"
#include "lists/NameList.h"
#include "lists/Paths.h"
#include "lists/WidePages.h"
#include "run/MemoryBudget.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace vornalis::batch {

namespace {

// The names of the regular files directly inside a folder; none when it cannot be listed.
std::vector<std::string> FileNamesIn(const std::string& folderText) {
    std::vector<std::string> names;
    std::error_code error;
    // Built with an error_code, so a folder that cannot be opened, or fails part way, ends the
    // loop with whatever names were gathered rather than throwing.
    for (std::filesystem::directory_iterator it(folderText, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}

char AsciiLower(char c) {
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, for which its
    // behaviour is undefined.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return AsciiLower(c); });
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Up to five names in byte order, then how many more there are.
std::string NameSample(std::vector<std::string> names) {
    constexpr std::size_t kShown = 5;
    std::sort(names.begin(), names.end());
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < kShown; ++k) {
        text += (k == 0 ? "" : ", ") + Shown(names[k]);
    }
    if (names.size() > kShown) {
        // With eight names, the five lowest in byte order are shown, then " and 3 more".
        text += " and " + std::to_string(names.size() - kShown) + " more";
    }
    return text;
}

std::optional<std::string> LookalikeWarning(const std::string& sourceFolderText,
                                            const std::vector<std::string>& pageList) {
    const std::set<std::string> pages(pageList.begin(), pageList.end());
    std::set<std::string, std::less<>> imageExtensions;
    for (const FileFormat& format : FileFormats()) {
        imageExtensions.emplace(format.extension);
        // Each format's lookalike extensions count as image extensions too, so a file ending in
        // one is reported though it is never read.
        imageExtensions.insert(format.lookalike.begin(), format.lookalike.end());
    }
    std::vector<std::string> lookalikes;
    for (const std::string& name : FileNamesIn(sourceFolderText)) {
        // The extension is lowered first so that IMG_0001.PNG matches; a file already on the page
        // list is a page and not a lookalike.
        if (imageExtensions.contains(AsciiLower(ExtensionOf(name))) && !pages.contains(name)) {
            lookalikes.push_back(name);
        }
    }
    if (lookalikes.empty()) {
        return std::nullopt;
    }
    return "files in SOURCE that are not read as pages, since only names ending in " +
           FormatChoices(&FileFormat::extension) + " (in lower case) are pages: " + NameSample(lookalikes);
}

// The digit run that starts at position start of name ("" when none does).
std::string_view DigitRunAt(std::string_view name, std::size_t start) {
    std::size_t end = start;
    while (end < name.size() && IsDigit(name[end])) {
        ++end;
    }
    return name.substr(start, end - start);
}

bool NumericallyGreater(std::string_view a, std::string_view b) {
    // Leading zeros are dropped before comparing; min guards an all-zero run, where find gives
    // npos and the run is left empty.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // A longer number without zeros is greater, and equal lengths compare digit by digit as text:
    // "10" is greater than "2", and "007" is not greater than "12".
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Where two names part, backed up to the start of a number they share the
// beginning of; the case of letters does not part them, as it does not in the sort.
std::size_t PartingPoint(std::string_view a, std::string_view b) {
    std::size_t point = 0;
    while (point < a.size() && point < b.size() && AsciiLower(a[point]) == AsciiLower(b[point])) {
        ++point;
    }
    // Backing up compares whole numbers: "page203.png" and "page21.png" part at index 5, inside
    // the shared "2", and back up to 4, giving 203 and 21 rather than 03 and 1.
    while (point > 0 && IsDigit(a[point - 1])) {
        --point;
    }
    return point;
}

std::optional<std::string> NumberOrderWarning(const std::vector<std::string>& pageList) {
    // Only neighbouring names are compared, and the first out-of-order pair ends the search, so at
    // most one such warning comes back.
    for (std::size_t k = 0; k + 1 < pageList.size(); ++k) {
        const std::string& earlier = pageList[k];
        const std::string& later = pageList[k + 1];
        const std::size_t point = PartingPoint(earlier, later);
        const std::string_view earlierNumber = DigitRunAt(earlier, point);
        const std::string_view laterNumber = DigitRunAt(later, point);
        // Both names need a number right at the parting point, and the earlier name's number must
        // be the greater.
        if (earlierNumber.empty() || laterNumber.empty() || !NumericallyGreater(earlierNumber, laterNumber)) {
            continue;
        }
        // The later name gets zeros before its number until it is as long as the earlier's: with
        // "page203.png" before "page21.png", one zero makes "page021.png".
        const std::string padded = later.substr(0, point) +
                                   std::string(earlierNumber.size() - laterNumber.size(), '0') +
                                   later.substr(point);
        return Shown(earlier) + " comes before " + Shown(later) +
               ", since names are sorted as text: pad the page numbers with zeros (" + Shown(padded) +
               ") to keep them in numeric order";
    }
    return std::nullopt;
}

// A spread's name as this run names spreads: the prefix, a sheet number and
// side, the extension.
bool NamedLikeASpread(std::string_view name, const std::string& prefix, const std::string& extension) {
    // The name must be longer than prefix and extension together, so that something lies between
    // them.
    if (name.size() <= prefix.size() + extension.size() || !name.starts_with(prefix) ||
        !name.ends_with(extension)) {
        return false;
    }
    const std::string_view sheetSide =
        name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // It counts only when SheetSideLength takes the whole middle, so a name with anything after
    // the sheet and side is not a spread.
    return SheetSideLength(sheetSide) == sheetSide.size();
}

} // namespace

std::vector<std::string> SourceWarnings(const std::string& sourceFolderText,
                                        const std::vector<std::string>& pageList) {
    std::vector<std::string> warnings;
    for (auto warning : {LookalikeWarning(sourceFolderText, pageList), NumberOrderWarning(pageList)}) {
        if (warning) {
            warnings.push_back(*warning);
        }
    }
    return warnings;
}

std::vector<std::string> DestinationWarnings(const std::string& destFolderText,
                                             const std::vector<std::string>& nameList,
                                             const std::string& prefix, const std::string& extension) {
    // Without a destination or an extension there is nothing to match spread files by.
    if (destFolderText.empty() || extension.empty()) {
        return {};
    }
    std::set<std::string> written;
    for (const std::string& name : nameList) {
        written.insert(name + extension);
    }
    std::vector<std::string> leftOver;
    for (const std::string& file : FileNamesIn(destFolderText)) {
        // Files this run will write over are not left over; only other names shaped like spreads
        // are.
        if (NamedLikeASpread(file, prefix, extension) && !written.contains(file)) {
            leftOver.push_back(file);
        }
    }
    if (leftOver.empty()) {
        return {};
    }
    return {
        "spread files in DEST that this run does not write, left by an earlier run, would show as part of "
        "this booklet: " +
        NameSample(leftOver)};
}

std::vector<std::string> WidePageWarnings(const std::vector<std::string>& pageList,
                                          const std::vector<std::size_t>& widePages) {
    std::vector<std::string> warnings;
    for (const std::size_t page : widePages) {
        warnings.push_back(Shown(pageList.at(page)) +
                           " is a double-page spread: joined as one page, it makes its spread three pages "
                           "wide and pairs every later page one place off; --split-wide cuts it into its "
                           "two pages");
    }
    return warnings;
}

std::vector<std::string> FacingWarnings(const std::vector<std::string>& pageList,
                                        const std::vector<BookletPage>& booklet, PagePadding padding) {
    std::vector<std::string> warnings;
    for (const UnfacedSpread& spread : FindUnfacedSpreads(booklet)) {
        const std::size_t first = spread.firstReadingPage;
        const std::string name = Shown(pageList.at(spread.file));
        // A spread whose halves are reading pages 3 and 4 is told that one blank page before it
        // moves them to 4 and 5.
        warnings.push_back("the halves of " + name + " are reading pages " + std::to_string(first) + " and " +
                           std::to_string(first + 1) +
                           ", which do not face each other in the open booklet; a blank page before it "
                           "moves them to " +
                           std::to_string(first + 1) + " and " + std::to_string(first + 2) +
                           ": --blank-before=" + name +
                           (padding == PagePadding::None ? " --pad=before-last" : ""));
    }
    return warnings;
}

std::vector<std::string> SkippedEntryWarnings(const std::vector<SkippedEntry>& skipped) {
    std::vector<std::string> warnings;
    for (const SkippedEntry& entry : skipped) {
        warnings.push_back(Shown(entry.name) + " in SOURCE is " + entry.kind +
                           ", not a file, and is not read as a page");
    }
    return warnings;
}

std::string RunWarningText(const RunWarning& warning, const std::vector<std::string>& nameList) {
    // A spread index outside the name list shows as "?" rather than failing.
    const std::string spread =
        warning.spreadIndex < nameList.size() ? Shown(nameList[warning.spreadIndex]) : std::string("?");
    const auto page = [&](std::size_t k) {
        // A page index past the pages the warning carries is written as kBlankPageText.
        return k < warning.pages.size() ? Shown(warning.pages[k]) : std::string(kBlankPageText);
    };
    switch (warning.kind) {
    case RunWarning::Kind::damagedPage:
        return page(0) + ": damaged or cut short, and joined into spread " + spread +
               " as far as it could be decoded: " + warning.detail;
    case RunWarning::Kind::reducedColour:
        return "spread " + spread + ": the colour page " + page(1) +
               " is joined in the grey levels or palette of the left page, " + page(0) +
               "; --keep-colour keeps its colour";
    case RunWarning::Kind::oversizedSpread:
        // oversizedSpread leaves the switch and takes the text below, which also serves any kind
        // that the cases do not return for.
        break;
    }
    return "spread " + spread + " is " + std::to_string(warning.width) + " x " +
           std::to_string(warning.height) + " pixels and takes " + MemoryNeedText(warning.bytes) +
           " of memory, more than twice the area of its pages, " + page(0) + " and " + page(1) +
           ", whose sizes differ";
}

} // namespace vornalis::batch
