#include "files/FileRead.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::ScratchFolder;

// Bytes that differ from their neighbours, so that a block read out of place shows.
Bytes Pattern(std::size_t size) {
    Bytes content(size);
    for (std::size_t i = 0; i < size; ++i) {
        content[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
    }
    return content;
}

std::string Write(const ScratchFolder& folder, const std::string& name, const Bytes& content) {
    const std::string path = (folder.path() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path;
}

template <typename Read> std::string Failure(Read read) {
    try {
        read();
    } catch (const EngineError& error) {
        return error.what();
    }
    return {};
}

TEST(ReadWholeFile, ReturnsEveryByte) {
    const ScratchFolder folder;
    const Bytes content = Pattern(300000);
    EXPECT_EQ(ReadWholeFile(Write(folder, "big.bin", content)), content);
    EXPECT_TRUE(ReadWholeFile(Write(folder, "empty.bin", {})).empty());
}

// One buffer read into file after file: each read leaves exactly that file's
// bytes, and a file no larger than the buffer holds takes no fresh memory.
TEST(ReadWholeFileInto, LeavesEachFileWholeAndKeepsARoomyBuffer) {
    const ScratchFolder folder;
    const Bytes large = Pattern(300000);
    Bytes small = Pattern(5000); // unlike the large file's first bytes
    std::reverse(small.begin(), small.end());
    Bytes buffer;
    ReadWholeFileInto(Write(folder, "large.bin", large), buffer);
    EXPECT_EQ(buffer, large);
    const std::uint8_t* memory = buffer.data();
    ReadWholeFileInto(Write(folder, "small.bin", small), buffer);
    EXPECT_EQ(buffer, small);
    ReadWholeFileInto(Write(folder, "empty.bin", {}), buffer);
    EXPECT_TRUE(buffer.empty());
    ReadWholeFileInto(Write(folder, "again.bin", large), buffer);
    EXPECT_EQ(buffer, large);
    EXPECT_EQ(buffer.data(), memory);
    const Bytes larger = Pattern(400000);
    ReadWholeFileInto(Write(folder, "larger.bin", larger), buffer);
    EXPECT_EQ(buffer, larger);
    EXPECT_EQ(buffer.capacity(), larger.size());
}

TEST(ReadFileHead, ReadsAtMostTheBytesAskedForAndTellsTheWholeSize) {
    const ScratchFolder folder;
    const Bytes content = Pattern(5000);
    const std::string path = Write(folder, "page.bin", content);
    const FileHead head = ReadFileHead(path, 100);
    EXPECT_EQ(head.bytes, Bytes(content.begin(), content.begin() + 100));
    EXPECT_EQ(head.fileSize, content.size());
    EXPECT_EQ(ReadFileHead(path, 1 << 20).bytes, content);
}

TEST(FileBlocks, ReadsTheFileInOrderAndFewerBytesOnlyAtItsEnd) {
    const ScratchFolder folder;
    const Bytes content = Pattern(10000);
    FileBlocks file(Write(folder, "spread.bin", content));
    Bytes read;
    std::uint8_t block[3000];
    std::size_t count = 0;
    while ((count = file.Read(block, sizeof block)) == sizeof block) {
        read.insert(read.end(), block, block + count);
    }
    read.insert(read.end(), block, block + count);
    EXPECT_EQ(read, content);
    EXPECT_EQ(file.Read(block, sizeof block), 0u);
}

// Every reader says why a file cannot be read and leaves naming it to the caller.
TEST(FileRead, FailuresGiveTheReasonAlone) {
    const ScratchFolder folder;
    const std::string missing = (folder.path() / "missing.bin").string();
    const std::string opening = "the file cannot be opened: No such file or directory";
    EXPECT_EQ(Failure([&] { ReadWholeFile(missing); }), opening);
    EXPECT_EQ(Failure([&] { ReadFileHead(missing, 10); }), opening);
    EXPECT_EQ(Failure([&] { FileBlocks blocks(missing); }), opening);
    EXPECT_EQ(Failure([&] { ReadWholeFile(folder.text()); }), "it is not a regular file");
}

// A FIFO, a device or a folder is never read, by any reader: it could block
// a read or never end.
TEST(FileRead, TakesRegularFilesAlone) {
    const ScratchFolder folder;
    const std::string pipe = (folder.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zeros = (folder.path() / "zeros").string();
    std::filesystem::create_symlink("/dev/zero", zeros);
    for (const std::string& path : {pipe, zeros, folder.text()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Failure([&] { ReadWholeFile(path); }), "it is not a regular file");
        EXPECT_EQ(Failure([&] { ReadFileHead(path, 10); }), "it is not a regular file");
        EXPECT_EQ(Failure([&] { FileBlocks blocks(path); }), "it is not a regular file");
    }
}

// A file is read no further than the size it had when opened: one that grew,
// shrank or was written meanwhile fails, and so does one whose size the file
// system does not tell (as the files of /proc), however much it would give.
TEST(FileRead, FileChangedWhileReadFails) {
    const ScratchFolder folder;
    const Bytes content = Pattern(10000);
    std::uint8_t block[4000];
    for (const std::size_t newSize : {std::size_t{12000}, std::size_t{5000}}) {
        SCOPED_TRACE(newSize);
        const std::string path = Write(folder, "spread.bin", content);
        FileBlocks file(path);
        EXPECT_EQ(file.Read(block, sizeof block), sizeof block);
        std::filesystem::resize_file(path, newSize);
        EXPECT_EQ(Failure([&] {
                      while (file.Read(block, sizeof block) == sizeof block) {
                      }
                  }),
                  kFileChangedText);
    }
    EXPECT_EQ(Failure([] { ReadWholeFile("/proc/self/status"); }), kFileChangedText);
    FileBlocks status("/proc/self/status");
    EXPECT_EQ(Failure([&] { status.Read(block, sizeof block); }), kFileChangedText);
}

} // namespace
} // namespace vornalis
