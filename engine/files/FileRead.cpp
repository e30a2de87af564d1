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

struct stat StatusOf(const ReadOnlyFile& file) {
    struct stat status {};
    if (::fstat(file.descriptor, &status) != 0) {
        RaiseFileError(kCannotRead, errno);
    }
    return status;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const ReadOnlyFile file(path);
    const struct stat status = StatusOf(file);
    if (!S_ISREG(status.st_mode)) {
        throw EngineError("it is not a regular file");
    }
    // One byte beyond the measured size, so the end shows without growing the buffer.
    std::vector<std::uint8_t> content(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            // The file has grown since it was measured; read on to its end.
            content.resize(content.size() * 2);
        }
        const ssize_t count = ::read(file.descriptor, content.data() + filled, content.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseFileError(kCannotRead, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    content.resize(filled);
    return content;
}

FileHead ReadFileHead(const std::string& path, std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    FileHead head;
    head.fileSize = static_cast<std::uint64_t>(StatusOf(file).st_size);
    head.bytes.resize(std::min<std::uint64_t>(maxBytes, head.fileSize));
    std::size_t filled = 0;
    while (filled < head.bytes.size()) {
        const ssize_t count = ::pread(file.descriptor, head.bytes.data() + filled, head.bytes.size() - filled,
                                      static_cast<off_t>(filled));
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
    head.bytes.resize(filled);
    return head;
}

FileBlocks::FileBlocks(const std::string& path) : descriptor_(OpenForReading(path)) {}

FileBlocks::~FileBlocks() {
    ::close(descriptor_);
}

std::size_t FileBlocks::Read(std::uint8_t* data, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(descriptor_, data + filled, size - filled);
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

} // namespace vornalis
