/*
 * Path helpers of two kinds: string work that splits and joins paths at '/' without asking the
 * file system, and queries that do ask it (links, identity, file kind). FollowLinks builds on
 * FolderPart and JoinFolderAndName to resolve relative link targets. File-system errors go into
 * std::error_code and become a plain answer, except a chain of links that never ends, which raises
 * EngineError.
 */
#include "lists/Paths.h"

#include "Error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace vornalis {

namespace {
constexpr char kSeparator = '/';
// As many links as the system itself follows in one path.
constexpr int kMaxLinksFollowed = 40;
} // namespace

std::string JoinFolderAndName(const std::string& folderText, const std::string& fileName) {
    // A folder text already ending in '/' takes the name directly, so "/" and "a" give "/a", not
    // "//a".
    if (!folderText.empty() && folderText.back() == kSeparator) {
        return folderText + fileName;
    }
    return folderText + kSeparator + fileName;
}

std::string ExtensionOf(const std::string& path) {
    const auto lastSeparator = path.rfind(kSeparator);
    const auto nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const auto lastDot = path.rfind('.');
    // A dot before the name's start belongs to a folder: in "a.b/c" the separator is at 3, so the
    // name starts at 4, and the dot at 1 gives no extension.
    if (lastDot == std::string::npos || lastDot < nameStart) {
        return {};
    }
    return path.substr(lastDot);
}

std::string BareFileName(const std::string& path) {
    const auto lastSeparator = path.rfind(kSeparator);
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string FolderName(const std::string& folderText) {
    // Trailing separators are skipped, so "photos/" gives "photos"; "/" has no other character, so
    // the name is empty.
    const auto last = folderText.find_last_not_of(kSeparator);
    const std::string name =
        last == std::string::npos ? std::string() : BareFileName(folderText.substr(0, last + 1));
    if (name != "." && name != "..") {
        return name;
    }
    // A "." or ".." is made absolute and resolved so that the real folder's name can be read; if
    // either step fails, the name is returned as it stood.
    std::error_code error;
    const auto folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(folderText, error), error);
    return error ? name : folder.filename().string();
}

bool IsOneOfFiles(const std::string& path, const std::vector<std::string>& files) {
    std::error_code error;
    // A path that cannot be found matches nothing; an entry of files that cannot be compared
    // counts as a mismatch rather than stopping the search.
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    for (const std::string& file : files) {
        if (std::filesystem::equivalent(path, file, error)) {
            return true;
        }
    }
    return false;
}

std::string FolderPart(const std::string& path) {
    const std::string name = BareFileName(path);
    // The separator is kept: "a/b.png" gives "a/", "/x" gives "/", and "b.png" gives ".".
    return name.size() == path.size() ? std::string(".") : path.substr(0, path.size() - name.size());
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    // Each pass follows at most one link, and the loop makes kMaxLinksFollowed + 1 passes; a path
    // that is still a link after that raises ELOOP's message.
    for (int followed = 0; followed <= kMaxLinksFollowed; ++followed) {
        std::error_code error;
        // An error here also ends the walk, so a path that names nothing comes back unchanged.
        if (!std::filesystem::is_symlink(current, error)) {
            return current;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return current;
        }
        // A relative target is read from the link's own folder: the link "/a/l" pointing to "b"
        // leads to "/a/b".
        current = target.is_absolute() ? target.string() : JoinFolderAndName(FolderPart(current), target);
    }
    throw EngineError(std::strerror(ELOOP));
}

bool IsSamePath(const std::string& a, const std::string& b) {
    std::error_code error;
    // Each path is made absolute and then weakly canonical, so "a/./b" and "a/b" compare equal
    // even when neither exists.
    const auto resolved = [&error](const std::string& path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    };
    const std::filesystem::path first = resolved(a);
    const std::filesystem::path second = resolved(b);
    return !error && first == second;
}

std::optional<std::string> NonRegularKind(const std::string& path) {
    struct stat status {};
    // lstat looks at the entry itself, not at what it links to, so a link yields nothing here;
    // callers pass it through FollowLinks first when they want the target.
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return "a device";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(status.st_mode)) {
        return "a socket";
    }
    return S_ISDIR(status.st_mode) ? "a folder" : "a special file";
}

bool IsPlainFileName(const std::string& name) {
    // The NUL test is needed because a std::string can hold an embedded '\0' that a C path would
    // cut short.
    return !name.empty() && name != "." && name != ".." && name.find(kSeparator) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace vornalis
