#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vornalis {

// Why a file could not be read: it grew, shrank or was written while it was
// read, which a reader tells from its size when opened, its end and its time
// of change.
inline constexpr const char* kFileChangedText = "the file changed while it was read";

// The whole content of a file, opened for shared reading without waiting: a
// regular file, read up to the size it had when opened. Raises EngineError
// with the reason alone when it cannot be opened or read, is not a regular
// file or changed meanwhile (kFileChangedText); the caller names the file.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// The same into `content`, whose memory is used again when it holds the file:
// a worker that reads page after page then takes fresh memory only for a page
// larger than all before. On failure its content is unspecified.
void ReadWholeFileInto(const std::string& path, std::vector<std::uint8_t>& content);

// The first bytes of a file, at most maxBytes of them, and its size as the
// file system gives it. Raises EngineError as ReadWholeFile does, but never
// for a change: what it reads is only a first look.
struct FileHead {
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileSize = 0;
};
FileHead ReadFileHead(const std::string& path, std::size_t maxBytes);

// A file read from its start a block at a time, so that a reader never holds
// more of it than the block it asks for. Raises EngineError as ReadWholeFile
// does, a file changed meanwhile included: it is read no further than the
// size it had when opened.
class FileBlocks {
public:
    explicit FileBlocks(const std::string& path);
    ~FileBlocks();
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;

    // Up to size bytes; fewer only at the end of the file.
    std::size_t Read(std::uint8_t* data, std::size_t size);

private:
    int descriptor_ = -1;
    struct stat opened_ {};
    std::uint64_t remaining_ = 0;
};

} // namespace vornalis
