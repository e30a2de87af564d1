#pragma once

#include "codecs/ByteSink.h"

#include <vector>

namespace vornalis {

// Writes to an open file descriptor, which it owns, through a buffer of its
// own. Raises EngineError with the system's reason when bytes cannot be
// written in full (a full disk, for example), when they are written out or
// when the file is closed; the caller names the file.
class FileSink : public ByteSink {
public:
    explicit FileSink(int fd);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(const std::uint8_t* data, std::size_t size) override;

    // Writes out what the buffer holds and closes the file.
    void Close();

private:
    void Flush();
    void WriteAll(const std::uint8_t* data, std::size_t size);
    [[noreturn]] static void Fail(int error);

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
};

} // namespace vornalis
