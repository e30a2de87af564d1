#pragma once

#include "codecs/ByteSink.h"

#include <string>
#include <vector>

namespace vornalis {

// Writes to an open file descriptor, which it owns, through a buffer of its
// own. Raises EngineError naming the file when bytes cannot be written in full
// (a full disk, for example), when they are written out or when the file is
// closed.
class FileSink : public ByteSink {
public:
    FileSink(int fd, std::string fileName);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(const std::uint8_t* data, std::size_t size) override;

    // Writes out what the buffer holds and closes the file.
    void Close();

private:
    void Flush();
    void WriteAll(const std::uint8_t* data, std::size_t size);
    [[noreturn]] void Fail(int error) const;

    int fd_;
    std::string fileName_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
};

} // namespace vornalis
