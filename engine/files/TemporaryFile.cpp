#include "files/TemporaryFile.h"

#include "Error.h"
#include "lists/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

constexpr std::size_t kSuffixLength = 6;
// What every temporary file's name starts with, so that the clean-up can tell
// the program's own files from the user's.
constexpr std::string_view kMark = ".vornalis-";
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The temporary files this process has made and not yet removed or renamed,
// so that a program ending by a signal can remove them; once it has, none may
// be made.
// Each is named within the folder it was made in, by a descriptor of that
// folder, so that it can be removed even when the folder was renamed since.
struct OpenTemporaryFiles {
    std::mutex mutex;
    std::set<std::pair<int, std::string>> files;
    bool closed = false;
};

// Never destroyed: a signal may end the program while static objects are torn down.
OpenTemporaryFiles& Registry() {
    static auto* files = new OpenTemporaryFiles;
    return *files;
}

// The mark, the final name and "."; the final name is cut short when the
// whole name would be longer than a file name may be.
std::string TemporaryStem(const std::string& finalName) {
    return std::string(kMark) + finalName.substr(0, NAME_MAX - kMark.size() - 1 - kSuffixLength) + ".";
}

bool IsSuffixLetter(char c) {
    return std::string_view(kSuffixLetters).find(c) != std::string_view::npos;
}

// The final name inside a name TemporaryStem and a suffix made; empty for any other name.
std::string FinalNameOf(std::string_view name) {
    const std::size_t frame = kMark.size() + 1 + kSuffixLength; // the mark, a dot and the suffix
    if (name.size() <= frame || !name.starts_with(kMark) || name[name.size() - kSuffixLength - 1] != '.' ||
        !std::all_of(name.end() - kSuffixLength, name.end(), IsSuffixLetter)) {
        return {};
    }
    return std::string(name.substr(kMark.size(), name.size() - frame));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock that tells a cleaner the file is in use, then confirms that
// the path still leads to the file: a cleaner may have removed it between its
// creation and the lock. Where the file system has no locks, a cleaner cannot
// lock it either and leaves it alone.
bool LockedInPlace(int fd, int folder, const std::string& name) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return true;
        }
    }
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(opened, named);
}

[[noreturn]] void FailToCreate(int error) {
    throw EngineError(std::string("its temporary file cannot be created: ") + std::strerror(error));
}

// Removes the file when no one holds it locked and its path still leads to the
// file that was locked.
void RemoveIfAbandoned(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& folderText, const std::string& finalName)
    : finalName_(finalName) {
    folder_ = ::open(folderText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        FailToCreate(errno);
    }
    try {
        Create();
    } catch (...) {
        ::close(folder_);
        throw;
    }
}

void TemporaryFile::Create() {
    constexpr int kAttempts = 100;
    const std::string stem = TemporaryStem(finalName_);
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kSuffixLetters - 2);
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        std::string name = stem;
        for (std::size_t i = 0; i < kSuffixLength; ++i) {
            name += kSuffixLetters[letter(random)];
        }
        OpenTemporaryFiles& registry = Registry();
        std::lock_guard lock(registry.mutex);
        if (registry.closed) {
            throw EngineError("its temporary file cannot be created: the program is ending");
        }
        const int fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (!LockedInPlace(fd, folder_, name)) {
            ::close(fd);
            continue;
        }
        registry.files.emplace(folder_, name);
        name_ = name;
        fd_ = fd;
        return;
    }
    FailToCreate(error);
}

TemporaryFile::~TemporaryFile() {
    {
        OpenTemporaryFiles& registry = Registry();
        std::lock_guard lock(registry.mutex);
        // Unlinked while still locked, so that no cleaner finds it unlocked.
        if (!renamed_ && registry.files.erase({folder_, name_}) == 1) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    ::close(fd_);
    ::close(folder_);
}

int TemporaryFile::WritingDescriptor() const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        throw EngineError(std::string("its temporary file cannot be written: ") + std::strerror(errno));
    }
    return fd;
}

void TemporaryFile::PutInPlace() {
    OpenTemporaryFiles& registry = Registry();
    std::lock_guard lock(registry.mutex);
    if (registry.closed) {
        throw EngineError("it cannot be put in place: the program is ending");
    }
    if (::renameat(folder_, name_.c_str(), folder_, finalName_.c_str()) != 0) {
        throw EngineError(std::string("it cannot be put in place: ") + std::strerror(errno));
    }
    registry.files.erase({folder_, name_});
    renamed_ = true;
}

void RemoveAbandonedTemporaryFiles(const std::string& folderText,
                                   const std::function<bool(const std::string&)>& isFinalName) {
    if (folderText.empty()) {
        return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folderText, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string finalName = FinalNameOf(name);
        if (!finalName.empty() && isFinalName(finalName)) {
            RemoveIfAbandoned(JoinFolderAndName(folderText, name));
        }
    }
}

void RemoveTemporaryFilesForExit() {
    OpenTemporaryFiles& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [folder, name] : registry.files) {
        ::unlinkat(folder, name.c_str(), 0);
    }
    registry.files.clear();
    registry.closed = true;
}

} // namespace vornalis
