/*
 * Gathers bytes for an owned descriptor in a 1 MiB buffer and writes them out with write until
 * every byte is taken. Close flushes and closes, raising the system's reason on failure.
 */
#include "files/FileSink.h"

#include "Error.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vornalis {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
}

FileSink::FileSink(int fd) : fd_(fd) {
    try {
        buffer_.resize(kBufferBytes);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

FileSink::~FileSink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileSink::Write(const std::uint8_t* data, std::size_t size) {
    // Example: with 1,048,000 bytes used, 1,000 more do not fit, so the buffer is written out
    // first.
    if (size > buffer_.size() - used_) {
        Flush();
    }
    if (size >= buffer_.size()) {
        WriteAll(data, size);
        return;
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
}

void FileSink::Close() {
    Flush();
    const int fd = fd_;
    // Cleared before close so that the destructor never closes it again, even when close fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
}

void FileSink::Flush() {
    WriteAll(buffer_.data(), used_);
    used_ = 0;
}

void FileSink::WriteAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        // A write that takes nothing would loop forever, so it is reported as a full disk.
        if (written == 0) {
            Fail(ENOSPC);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void FileSink::Fail(int error) {
    throw EngineError(std::strerror(error));
}

} // namespace vornalis
