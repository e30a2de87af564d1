/*
 * Tests the stage that encodes a spread raster as PNG, JPEG or BMP and writes it into a
 * destination folder, and the FileSink it writes through. Each SpreadWriteFolder test gets a
 * scratch root holding an empty dest folder. It calls WriteSpread, PrepareSpreadFile or
 * WritePngFile, then checks the folder's listing and the file's bytes against what an encoder
 * writes into a VectorSink. Failures are compared by their full message, which WriteStageMessage
 * builds from the file name, the format name and the cause. The listings also check that a failed
 * write leaves neither a temporary file nor a changed older file, whether the cause is a bad name,
 * an encoder error, a size limit or a folder or FIFO in the way.
 */
#include "write/SpreadWrite.h"
#include "Error.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngWrite.h"
#include "files/FileSink.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixtures::FileBytes;
using fixtures::FileText;
using fixtures::WriteBytes;

// A 17 x 9 raster at 24 bits per pixel whose bytes step through multiples of 37, so every format
// gets varied content to encode.
Raster SmallSpread() {
    Raster raster;
    raster.Reset(17, 9, 24);
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
        // The cast wraps modulo 256: byte 7 gets 7 * 37 = 259, stored as 3.
        raster.pixels[i] = static_cast<std::uint8_t>(i * 37);
    }
    return raster;
}

// Enough noise that its PNG takes several hundred kilobytes.
Raster LargeSpread() {
    // Seeded with 1, so the noise and the size of its PNG are the same on every run.
    Raster raster;
    raster.Reset(600, 400, 24);
    std::uint32_t state = 1;
    for (auto& byte : raster.pixels) {
        // A 32-bit linear congruential step that wraps at 2^32. Only the top byte is kept, because
        // the low bits of such a generator repeat with short periods and would compress well.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return raster;
}

// The message WriteSpread fails with; empty when it wrote.
std::string WriteFailure(const Raster& spread, const std::string& destFolderText,
                         const std::string& tmpFileName, SpreadFormat format) {
    // Only EngineError is caught; any other exception leaves the test as an error.
    try {
        WriteSpread(spread, destFolderText, tmpFileName, format);
    } catch (const EngineError& error) {
        return error.what();
    }
    return std::string();
}

// The write stage's message for a failure of spread file `fileName`.
std::string WriteStageMessage(const std::string& fileName, const std::string& formatName,
                              const std::string& cause) {
    // For example, ("1a.png", "PNG", "x") gives "1a.png: PNG spread cannot be written: x".
    return fileName + ": " + formatName + " spread cannot be written: " + cause;
}

// A fresh folder `root` holding an empty destination folder `dest`.
class SpreadWriteFolder : public testing::Test {
protected:
    void SetUp() override { fs::create_directory(dest); }
    // Gives the owner back every right on dest, which FolderWithoutWritePermissionFails takes
    // away, even when that test stops on a failed assertion.
    void TearDown() override { fs::permissions(dest, fs::perms::owner_all, fs::perm_options::add); }

    // Every name in the folder, hidden ones too.
    static std::vector<std::string> Listing(const fs::path& folder) {
        std::vector<std::string> names;
        // directory_iterator yields neither "." nor "..", so an empty folder lists as empty.
        // Sorting makes the comparison independent of the order the file system returns.
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // These members are initialised in declaration order: root is read from scratch, and dest from
    // root, so reordering them would read unset values.
    fixtures::ScratchFolder scratch;
    const fs::path root = scratch.path();
    const fs::path dest = root / "dest";
};

TEST_F(SpreadWriteFolder, WritesEachFormatUnderItsExtensionWithTheResolutionAskedFor) {
    using Encoder = void (*)(const Raster&, ByteSink&, DotsPerInch);
    // Each case pairs a format with the name spread "1a" should get and the encoder whose output
    // the file must equal byte for byte.
    const std::tuple<SpreadFormat, const char*, Encoder> cases[] = {
        {SpreadFormat::png, "1a.png", &EncodePng},
        {SpreadFormat::jpg, "1a.jpg", &EncodeJpeg},
        {SpreadFormat::bmp, "1a.bmp", &EncodeBmp},
    };
    const Raster spread = SmallSpread();
    for (const auto& [format, fileName, encode] : cases) {
        // The default resolution and 300 are both tried, so the file must carry whichever
        // DotsPerInch PrepareSpreadFile was given.
        for (const DotsPerInch dotsPerInch : {DotsPerInch(), DotsPerInch(300)}) {
            VectorSink expected;
            encode(spread, expected, dotsPerInch);
            PrepareSpreadFile(spread, dest.string(), "1a", format, {}, dotsPerInch)->Commit();
            EXPECT_EQ(Listing(dest), std::vector<std::string>{fileName}) << fileName;
            EXPECT_EQ(FileBytes(dest / fileName), expected.bytes) << fileName;
            // Removed so that the next pass's listing again expects exactly one name.
            fs::remove(dest / fileName);
        }
    }
}

TEST_F(SpreadWriteFolder, FolderTextEndingInASeparatorGetsNoSecondOne) {
    // A trailing separator on the folder text still puts the file straight into dest as 2b.png.
    WriteSpread(SmallSpread(), dest.string() + "/", "2b", SpreadFormat::png);
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"2b.png"});
}

TEST_F(SpreadWriteFolder, RefusesNamesThatWouldLandOutsideTheFolder) {
    // An empty name, ".", "..", a parent-relative name, a subfolder path, an absolute path and a
    // name with an embedded NUL byte. The length argument 4 keeps the NUL and the "x" after it in
    // the string.
    const std::string names[] = {"", ".", "..", "../1a", "sub/1a", "/1a", std::string("1a\0x", 4)};
    for (const std::string& name : names) {
        EXPECT_THROW(WriteSpread(SmallSpread(), dest.string(), name, SpreadFormat::png), EngineError) << name;
    }
    EXPECT_EQ(WriteFailure(SmallSpread(), dest.string(), "sub/1a", SpreadFormat::png),
              WriteStageMessage("sub/1a.png", "PNG", "it is not a plain file name"));
    EXPECT_TRUE(Listing(dest).empty());
    // Root still holds only dest, so "../1a" did not land in root as 1a.png.
    EXPECT_EQ(Listing(root), std::vector<std::string>{"dest"});
}

TEST_F(SpreadWriteFolder, RefusesAnEmptyDestinationText) {
    // The empty folder text must not be read as the file-system root. Whether /1a.png existed
    // beforehand is recorded, so the test also holds on a machine that has one.
    const bool rootFileExisted = fs::exists("/1a.png");
    EXPECT_EQ(WriteFailure(SmallSpread(), "", "1a", SpreadFormat::png),
              WriteStageMessage("1a.png", "PNG", "no destination folder given"));
    EXPECT_EQ(fs::exists("/1a.png"), rootFileExisted);
}

TEST_F(SpreadWriteFolder, MissingFolderFailsAndIsNotCreated) {
    const fs::path missing = root / "missing";
    // The temporary file is made first, so a missing folder fails there with ENOENT, and the
    // folder is not created on the way.
    EXPECT_EQ(
        WriteFailure(SmallSpread(), missing.string(), "1a", SpreadFormat::jpg),
        WriteStageMessage("1a.jpg", "JPEG",
                          std::string("its temporary file cannot be created: ") + std::strerror(ENOENT)));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SpreadWriteFolder, PngFileGoesToItsPathThroughATemporaryFile) {
    const Raster image = SmallSpread();
    VectorSink expected;
    EncodePng(image, expected);
    // An older file is already at the path, so the write has to replace it rather than create a
    // new one.
    WriteBytes(dest / "preview.png", "older");
    WritePngFile(image, (dest / "preview.png").string(), {});
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"preview.png"});
    EXPECT_EQ(FileBytes(dest / "preview.png"), expected.bytes);

    // A bare file name lands in the working folder.
    const fs::path workingFolder = fs::current_path();
    // The working folder changes for the process as a whole and is restored straight after the one
    // write that depends on it.
    fs::current_path(root);
    WritePngFile(image, "bare.png", {});
    fs::current_path(workingFolder);
    EXPECT_EQ(FileBytes(root / "bare.png"), expected.bytes);
}

TEST_F(SpreadWriteFolder, PngFilePathMustNameAFileInAFolderThatExists) {
    // An empty path, a path ending in a separator with no file name, a path ending in "..", and a
    // file whose parent folder is missing.
    const std::string paths[] = {"", dest.string() + "/", dest.string() + "/..",
                                 (root / "missing" / "p.png").string()};
    for (const std::string& path : paths) {
        EXPECT_THROW(WritePngFile(SmallSpread(), path, {}), EngineError) << path;
    }
    EXPECT_TRUE(Listing(dest).empty());
    EXPECT_EQ(Listing(root), std::vector<std::string>{"dest"});
}

TEST_F(SpreadWriteFolder, ReplacesAnExistingFileWithTheUmasksMode) {
    WriteBytes(dest / "1a.png", "older spread");
    // Mask 027 removes group write and every bit for others: 0666 & ~027 = 0640, which the
    // replaced file must have instead of the older file's mode.
    const mode_t previousMask = ::umask(027);
    WriteSpread(SmallSpread(), dest.string(), "1a", SpreadFormat::png);
    ::umask(previousMask);

    VectorSink expected;
    EncodePng(SmallSpread(), expected);
    EXPECT_EQ(FileBytes(dest / "1a.png"), expected.bytes);
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"1a.png"});
    struct stat status {};
    ASSERT_EQ(::stat((dest / "1a.png").c_str(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Holds for root too, who may write to any file: the file's own permission
// bits decide.
TEST_F(SpreadWriteFolder, ReadOnlyFileIsNotReplaced) {
    const fs::path existing = dest / "1a.bmp";
    WriteBytes(existing, "older spread");
    // Mode 0444: nobody has write permission, the owner included.
    fs::permissions(existing, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(WriteFailure(SmallSpread(), dest.string(), "1a", SpreadFormat::bmp),
              WriteStageMessage("1a.bmp", "BMP", "the file there is read-only"));
    EXPECT_EQ(FileText(existing), "older spread");
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"1a.bmp"});
}

TEST_F(SpreadWriteFolder, EncoderFailureLeavesTheOlderFileAndNoTemporaryFile) {
    WriteBytes(dest / "1a.png", "older spread");
    Raster broken = SmallSpread();
    // A bit depth the encoder refuses makes it throw after the temporary file exists, which tests
    // the cleanup on that path.
    broken.bitsPerPixel = 2;
    EXPECT_EQ(WriteFailure(broken, dest.string(), "1a", SpreadFormat::png),
              WriteStageMessage("1a.png", "PNG", "cannot write an image of 2 bits per pixel"));
    EXPECT_EQ(FileText(dest / "1a.png"), "older spread");
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"1a.png"});
}

// A folder or a FIFO where the spread goes stays as it is, and no temporary file is left.
TEST_F(SpreadWriteFolder, FolderOrFifoInTheSpreadsPlaceStaysAndNoTemporaryFileIsLeft) {
    fs::create_directory(dest / "1a.jpg");
    WriteBytes(dest / "1a.jpg" / "inside", "kept");
    // The FIFO is made with mkfifo and must still be a FIFO afterwards.
    ASSERT_EQ(::mkfifo((dest / "1b.jpg").c_str(), 0644), 0) << std::strerror(errno);
    EXPECT_EQ(WriteFailure(SmallSpread(), dest.string(), "1a", SpreadFormat::jpg),
              WriteStageMessage("1a.jpg", "JPEG", "it is a folder, not a regular file"));
    EXPECT_EQ(WriteFailure(SmallSpread(), dest.string(), "1b", SpreadFormat::jpg),
              WriteStageMessage("1b.jpg", "JPEG", "it is a FIFO, not a regular file"));
    // Parentheses keep the braced list in one macro argument despite its comma.
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"1a.jpg", "1b.jpg"}));
    EXPECT_EQ(FileText(dest / "1a.jpg" / "inside"), "kept");
    EXPECT_TRUE(fs::is_fifo(dest / "1b.jpg"));
}

// A file size limit makes writes fail part way, as a full disk does.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process,
    // which is the signal's default action.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered, so the destructor can raise it back without privilege.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so no write past the old limit can raise an unhandled
    // SIGXFSZ.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

TEST_F(SpreadWriteFolder, WriteCutShortLeavesTheOlderFileAndNoTemporaryFile) {
    WriteBytes(dest / "1a.png", "older spread");
    {
        // 64 KiB is well below the several hundred kilobytes of LargeSpread's PNG, so a write
        // fails part way. The block ends the limit before the file is read back.
        const FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(WriteFailure(LargeSpread(), dest.string(), "1a", SpreadFormat::png),
                  WriteStageMessage("1a.png", "PNG", std::strerror(EFBIG)));
    }
    EXPECT_EQ(FileText(dest / "1a.png"), "older spread");
    EXPECT_EQ(Listing(dest), std::vector<std::string>{"1a.png"});
}

TEST_F(SpreadWriteFolder, FolderWithoutWritePermissionFails) {
    // Root bypasses folder permission checks, so the expected failure would not happen.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may create files in any folder";
    }
    // Mode 0500 lets the owner list dest but not create files in it.
    fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteSpread(SmallSpread(), dest.string(), "1a", SpreadFormat::png), EngineError);
    // Restored before the listing so the rest of the test and TearDown run with full rights.
    fs::permissions(dest, fs::perms::owner_all);
    EXPECT_TRUE(Listing(dest).empty());
}

// /dev/full takes the open but fails every write with "no space left".
TEST(FileSink, FullDiskIsAnErrorAtWriteAndAtClose) {
    // /dev/full accepts the open but fails every write with "no space left".
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // 16 bytes fit in the sink's buffer, so the error can only surface at Close. The 4 MiB
    // (4194304 bytes) of zeros make Write itself reach the device and fail.
    const std::uint8_t few[16] = {};
    const Bytes many(4 << 20);
    {
        FileSink buffered(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        EXPECT_NO_THROW(buffered.Write(few, sizeof few));
        try {
            buffered.Close();
            // Reached only when Close returns without throwing.
            ADD_FAILURE() << "no error at close";
        } catch (const EngineError& error) {
            EXPECT_STREQ(error.what(), std::strerror(ENOSPC));
        }
    }
    {
        FileSink direct(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        EXPECT_THROW(direct.Write(many.data(), many.size()), EngineError);
    }
}

TEST_F(SpreadWriteFolder, FileSinkKeepsTheOrderOfSmallAndLargeWrites) {
    const fs::path path = dest / "out";
    Bytes expected;
    {
        // Created with mode 0666 before the umask; the file is new, so no truncation is needed.
        FileSink sink(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        // Each round writes small, large, small, with a fill byte per round (round and 10 +
        // round), so any reordering between buffered and direct writes changes the bytes read
        // back.
        for (int round = 0; round < 3; ++round) {
            const Bytes small(1000, static_cast<std::uint8_t>(round));
            // 3 << 20 = 3145728 bytes. Over three rounds the file must hold 3 * (1000 + 3145728 +
            // 1000) = 9443184 bytes.
            const Bytes large(3 << 20, static_cast<std::uint8_t>(10 + round));
            for (const Bytes* part : {&small, &large, &small}) {
                sink.Write(part->data(), part->size());
                expected.insert(expected.end(), part->begin(), part->end());
            }
        }
        sink.Close();
    }
    EXPECT_EQ(FileBytes(path), expected);
}

} // namespace
} // namespace vornalis
