#include "files/TemporaryFile.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "write/SpreadWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using fixtures::HiddenFiles;
using fixtures::ScratchFolder;
using Names = std::vector<std::string>;

// An open descriptor holding the lock that a run holds on a file it writes.
class HeldLock {
public:
    explicit HeldLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

bool IsLockedByAnother(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Only the program's own temporary files of spreads that no one holds are
// taken; anything else, however close its name, stays: a user's hidden file
// named like a temporary one included.
TEST(RemoveAbandonedSpreadFiles, TakesOnlyUnheldTemporaryFilesOfSpreads) {
    ScratchFolder folder;
    const Names abandoned = {".vornalis-1a.png.AbC123", ".vornalis-s012b.jpg.Zz9Zz9",
                             ".vornalis-2b.bmp.000000", ".vornalis-1a.png.1a.png.qwerty"};
    const Names kept = {
        ".vornalis-1a.png.AbC12",     // a suffix too short
        ".vornalis-1a.png.AbC-23",    // a character no suffix has
        "vornalis-1a.png.AbC123",     // not hidden
        ".vornalis-notes.txt.AbC123", // not named after a spread
        ".vornalis-1c.png.AbC123",    // no side
        ".vornalis-a.png.AbC123",     // no sheet number
        ".vornalis-1a.PNG.AbC123",    // an extension no spread gets
        ".vornalis-1a.png.Held12",    // held by a run
        ".1a.png.AbC123",             // without the program's mark
        ".holiday2b.jpg.backup",      // a user's file shaped like a temporary one
        "1a.png",                     // a spread
        "target.png",                 // what the link below leads to
    };
    for (const Names* names : {&abandoned, &kept}) {
        for (const std::string& name : *names) {
            fixtures::WriteBytes(folder.path() / name, "");
        }
    }
    fs::create_directory(folder.path() / ".vornalis-2a.png.Folder");
    fs::create_symlink(folder.path() / "target.png", folder.path() / ".vornalis-3a.png.Linked");
    const HeldLock held(folder.path() / ".vornalis-1a.png.Held12");

    RemoveAbandonedSpreadFiles(folder.text());

    Names expected = kept;
    expected.insert(expected.end(), {".vornalis-2a.png.Folder", ".vornalis-3a.png.Linked"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fixtures::FolderContent(folder.path()), expected);
}

TEST(RemoveAbandonedSpreadFiles, PassesOverFoldersThatCannotBeListed) {
    ScratchFolder folder;
    EXPECT_NO_THROW(RemoveAbandonedSpreadFiles((folder.path() / "missing").string()));
    EXPECT_NO_THROW(RemoveAbandonedSpreadFiles(""));
}

// A spread encoded but not yet put in place is still held: another run's
// cleaning leaves it, and it goes in place whole.
TEST(TemporaryFile, StaysLockedUntilRenamedOrRemoved) {
    ScratchFolder folder;
    {
        TemporaryFile removed(folder.text(), "1b.png");
        ASSERT_EQ(HiddenFiles(folder.path()).size(), 1u);
        EXPECT_TRUE(IsLockedByAnother(folder.path() / HiddenFiles(folder.path()).front()));
    }
    EXPECT_EQ(fixtures::FolderContent(folder.path()), Names{});

    Raster spread;
    spread.Reset(3, 2, 24);
    const auto pending = PrepareSpreadFile(spread, folder.text(), "1a", SpreadFormat::png, {});
    const Names temporary = HiddenFiles(folder.path());
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_TRUE(temporary.front().starts_with(".vornalis-1a.png.")) << temporary.front();
    EXPECT_TRUE(IsLockedByAnother(folder.path() / temporary.front()));
    RemoveAbandonedSpreadFiles(folder.text());
    EXPECT_EQ(HiddenFiles(folder.path()), temporary);
    pending->Commit();
    EXPECT_EQ(fixtures::FolderContent(folder.path()), Names{"1a.png"});
    EXPECT_EQ(fixtures::ReadPng(folder.path() / "1a.png").width, 3);
}

// A destination folder renamed part way keeps no temporary file: each is
// removed from, or put in place in, the folder it was made in.
TEST(TemporaryFile, FollowsItsFolderWhenTheFolderIsRenamed) {
    ScratchFolder parent;
    const fs::path made = parent.path() / "made";
    const fs::path moved = parent.path() / "moved";
    for (const bool putInPlace : {false, true}) {
        SCOPED_TRACE(putInPlace ? "put in place" : "removed");
        fs::create_directory(made);
        {
            TemporaryFile file(made.string(), "1a.png");
            fs::rename(made, moved);
            if (putInPlace) {
                file.PutInPlace();
            }
        }
        EXPECT_EQ(fixtures::FolderContent(moved), putInPlace ? Names{"1a.png"} : Names{});
        fs::remove_all(moved);
    }
}

// What a program about to end by a signal does: every temporary file goes, and
// none can be made or put in place afterwards. It cannot be undone, so it runs
// in a child process of its own.
TEST(TemporaryFileDeathTest, RemovalForExitTakesEveryFileAndRefusesNewOnes) {
    ScratchFolder folder;
    const auto removeForExit = [&] {
        TemporaryFile first(folder.text(), "1a.png");
        auto second = std::make_unique<TemporaryFile>(folder.text(), "1b.png");
        RemoveTemporaryFilesForExit();
        bool ok = HiddenFiles(folder.path()).empty();
        try {
            second->PutInPlace();
            ok = false;
        } catch (const EngineError&) {
        }
        try {
            TemporaryFile third(folder.text(), "2a.png");
            ok = false;
        } catch (const EngineError&) {
        }
        second.reset();
        std::exit(ok && fixtures::FolderContent(folder.path()).empty() ? 0 : 1);
    };
    EXPECT_EXIT(removeForExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vornalis
