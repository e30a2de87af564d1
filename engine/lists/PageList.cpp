#include "lists/PageList.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "lists/Paths.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace vornalis {

namespace {

namespace fs = std::filesystem;

// A path the system takes holds fewer bytes than PATH_MAX, which counts the
// closing NUL.
constexpr std::size_t kMaxPathBytes = PATH_MAX - 1;

// Blank: nothing but spaces and control characters.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// Linux takes every byte but NUL in a path; control characters are refused
// all the same, as no folder a user means holds one.
bool HoldsInvalidPathCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string AbsoluteForm(const std::string& text) {
    if (text.starts_with('/')) {
        return text;
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) {
        throw EngineError(error.message());
    }
    return JoinFolderAndName(current.string(), text);
}

// The checks a folder text must pass before it is listed, in this order, as
// Linux bounds a path; the absolute form is returned. An empty or blank text
// is refused as holding invalid characters before the others can look at it.
std::string CheckedFolder(const std::string& text) {
    const std::string invalidCharacters = "パスに無効な文字が含まれています";
    if (IsBlank(text)) {
        throw EngineError(invalidCharacters);
    }
    const std::string absolute = AbsoluteForm(text);
    if (absolute.size() > kMaxPathBytes) {
        throw EngineError("指定されたパスが長すぎます");
    }
    if (HoldsInvalidPathCharacter(text)) {
        throw EngineError(invalidCharacters);
    }
    std::error_code error;
    if (!fs::is_directory(absolute, error)) {
        throw EngineError("指定されたパスが見つかりません");
    }
    return absolute;
}

// Why an entry that is not a regular file (its links followed) is not one: a
// device, FIFO, socket or folder is never read as a page, since it could
// block a later read or is no page at all.
std::string NotAFileKind(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return NonRegularKind(FollowLinks(path)).value_or("a special file");
    }
    if (errno == ENOENT) {
        return "a symbolic link to nothing";
    }
    if (errno == ELOOP) {
        return "a symbolic link that leads round in a loop";
    }
    return std::string("a symbolic link that cannot be followed (") + std::strerror(errno) + ")";
}

// The entries directly inside folder, each joined to the folder text, in the
// order the file system gives them: the regular files (a link to one counts
// as one), and the others with what they are.
struct FolderListing {
    std::vector<std::string> files;
    std::vector<SkippedEntry> others;
    std::optional<std::string> failure; // the system's reason when the folder cannot be listed to the end
};

FolderListing ListFolderEntries(const std::string& folder, const std::string& folderText) {
    FolderListing listing;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            listing.files.push_back(JoinFolderAndName(folderText, name));
        } else {
            listing.others.push_back({name, NotAFileKind(JoinFolderAndName(folder, name))});
        }
    }
    if (error) {
        listing.failure = error.message();
    }
    return listing;
}

bool IsPageExtension(const std::string& extension) {
    return FormatByExtension(extension) != nullptr;
}

// The locale named by the environment for collation, without codeset or
// modifier; empty when none is set.
std::string CollationLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            const std::string name = value;
            return name.substr(0, name.find_first_of(".@"));
        }
    }
    return {};
}

// ICU reads a "C" or "POSIX" environment as en_US_POSIX, which orders by code
// point; those locales, and none at all, get the root collation instead.
icu::Locale CollationLocale() {
    const std::string name = CollationLocaleName();
    if (name.empty() || name == "C" || name == "POSIX") {
        return icu::Locale::getRoot();
    }
    return icu::Locale(name.c_str());
}

std::unique_ptr<icu::Collator> CreateCollator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        return nullptr;
    }
    // Secondary strength ignores case; digits compare as characters.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// Null only when not even the root collation can be had; names are then
// ordered by their bytes alone.
std::unique_ptr<icu::Collator> PageNameCollator() {
    if (auto collator = CreateCollator(CollationLocale())) {
        return collator;
    }
    return CreateCollator(icu::Locale::getRoot());
}

} // namespace

namespace {

bool NamedLikeAPage(const std::string& name) {
    return IsPageExtension(ExtensionOf(name));
}

// The folder text checked and listed: the page files' bare names in the order
// the file system gives them, and entries named like pages that are no files.
FolderListing ListPageEntries(const std::string& folderText) {
    const std::string folder =
        AboutSubject({ErrorSubject::Kind::folder, folderText}, [&] { return CheckedFolder(folderText); });
    FolderListing listing = ListFolderEntries(folder, folderText);
    std::erase_if(listing.files, [](const std::string& file) { return !NamedLikeAPage(file); });
    for (std::string& file : listing.files) {
        file = BareFileName(file);
    }
    std::erase_if(listing.others, [](const SkippedEntry& entry) { return !NamedLikeAPage(entry.name); });
    return listing;
}

} // namespace

void SearchFile(const std::string& SearchDir, std::vector<std::string>& NameList) {
    FolderListing listing = ListPageEntries(SearchDir);
    if (!listing.failure) {
        NameList.insert(NameList.end(), listing.files.begin(), listing.files.end());
    }
}

SourceListing ListSourceFolder(const std::string& sourceFolderText) {
    FolderListing listing = ListPageEntries(sourceFolderText);
    if (listing.failure) {
        throw EngineError({ErrorSubject::Kind::folder, sourceFolderText},
                          "the folder cannot be listed: " + *listing.failure);
    }
    SortPageNames(listing.files);
    std::sort(listing.others.begin(), listing.others.end(),
              [](const SkippedEntry& a, const SkippedEntry& b) { return a.name < b.name; });
    return {std::move(listing.files), std::move(listing.others)};
}

void SortPageNames(std::vector<std::string>& names) {
    const auto collator = PageNameCollator();
    // Names that collate equal (a.png, A.png) are ordered by their bytes, so the
    // page order never depends on how the folder happened to be listed.
    std::sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        if (!collator) {
            return a < b;
        }
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(a, b, status);
        if (U_FAILURE(status) || order == UCOL_EQUAL) {
            return a < b;
        }
        return order == UCOL_LESS;
    });
}

std::vector<std::string> BuildPageList(const std::string& sourceFolderText) {
    std::vector<std::string> pages;
    SearchFile(sourceFolderText, pages);
    SortPageNames(pages);
    return pages;
}

} // namespace vornalis
