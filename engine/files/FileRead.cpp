#include "files/FileRead.h"

#include "Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

constexpr const char* kCannotRead = "the file cannot be read";

[[noreturn]] void RaiseFileError(const char* what, int error) {
    throw EngineError(std::string(what) + ": " + std::strerror(error));
}

int OpenForReading(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        RaiseFileError("the file cannot be opened", errno);
    }
    return descriptor;
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : descriptor(OpenForReading(path)) {}
    ~ReadOnlyFile() { ::close(descriptor); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int descriptor = -1;
};

struct stat StatusOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        RaiseFileError(kCannotRead, errno);
    }
    return status;
}

// The file as it was opened: a regular file, never a FIFO or device swapped
// in for one, which could block a read or never end.
struct stat RegularStatusOf(int descriptor) {
    const struct stat status = StatusOf(descriptor);
    if (!S_ISREG(status.st_mode)) {
        throw EngineError("it is not a regular file");
    }
    return status;
}

bool Unchanged(const struct stat& before, const struct stat& after) {
    return before.st_ino == after.st_ino && before.st_size == after.st_size &&
           before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// Up to size bytes from the descriptor's position; fewer only at the end.
std::size_t ReadUpTo(int descriptor, std::uint8_t* data, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(descriptor, data + filled, size - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            RaiseFileError(kCannotRead, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

// Confirms that a file read to the size it had when opened ends there and
// was left as it was meanwhile.
void RequireUnchanged(int descriptor, const struct stat& opened) {
    std::uint8_t beyond = 0;
    if (ReadUpTo(descriptor, &beyond, 1) != 0 || !Unchanged(opened, StatusOf(descriptor))) {
        throw EngineError(kFileChangedText);
    }
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<std::uint8_t> content;
    ReadWholeFileInto(path, content);
    return content;
}

void ReadWholeFileInto(const std::string& path, std::vector<std::uint8_t>& content) {
    const ReadOnlyFile file(path);
    const struct stat opened = RegularStatusOf(file.descriptor);
    const auto size = static_cast<std::size_t>(opened.st_size);
    if (content.capacity() < size) {
        // Given back first and taken to the byte: growing would hold both
        // buffers at once and round the new one up.
        content = std::vector<std::uint8_t>();
        content.reserve(size);
    }
    content.resize(size);
    if (ReadUpTo(file.descriptor, content.data(), size) != size) {
        throw EngineError(kFileChangedText);
    }
    RequireUnchanged(file.descriptor, opened);
}

FileHead ReadFileHead(const std::string& path, std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    FileHead head;
    head.fileSize = static_cast<std::uint64_t>(RegularStatusOf(file.descriptor).st_size);
    head.bytes.resize(std::min<std::uint64_t>(maxBytes, head.fileSize));
    head.bytes.resize(ReadUpTo(file.descriptor, head.bytes.data(), head.bytes.size()));
    return head;
}

FileBlocks::FileBlocks(const std::string& path) : descriptor_(OpenForReading(path)) {
    try {
        opened_ = RegularStatusOf(descriptor_);
    } catch (...) {
        ::close(descriptor_);
        throw;
    }
    remaining_ = static_cast<std::uint64_t>(opened_.st_size);
}

FileBlocks::~FileBlocks() {
    ::close(descriptor_);
}

std::size_t FileBlocks::Read(std::uint8_t* data, std::size_t size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (ReadUpTo(descriptor_, data, wanted) != wanted) {
        throw EngineError(kFileChangedText);
    }
    remaining_ -= wanted;
    if (wanted < size) {
        RequireUnchanged(descriptor_, opened_);
    }
    return wanted;
}

} // namespace vornalis
