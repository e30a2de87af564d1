// vornalis-batch used carelessly or with ill intent: output paths that would
// replace a device, a page, a spread or each other; files of the user's that
// look like temporary ones; runs that cannot write anything. Each case
// refuses cleanly, loses nothing and leaves no temporary file.

#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PdfReading.h"
#include "fixtures/PngFixtures.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::BatchCall;
using batchtest::BatchResult;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::FileBytes;
using fixtures::HiddenFiles;
using fixtures::ScratchFolder;

// The first line of what the program printed on standard error.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Makes a node of the file system that is no regular file; an empty text when
// it could, else why not.
using NodeMaker = std::function<std::string(const fs::path&)>;

std::string MakeDevice(const fs::path& path, unsigned minor) {
    // The memory devices (1, 3 is null, 1, 7 is full), made inside the test's own folder.
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) != 0) {
        return std::string("no device node can be made here: ") + std::strerror(errno);
    }
    return {};
}

std::string MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (fd < 0 || text.size() >= sizeof address.sun_path) {
        return "no socket can be made here";
    }
    text.copy(address.sun_path, text.size());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound ? std::string() : std::string("no socket can be bound here: ") + std::strerror(errno);
}

struct NodeCase {
    const char* name;
    const char* kind; // as the refusal names it
    NodeMaker make;
};

const NodeCase kNodeCases[] = {
    {"NullDevice", "a device", [](const fs::path& path) { return MakeDevice(path, 3); }},
    {"FullDevice", "a device", [](const fs::path& path) { return MakeDevice(path, 7); }},
    {"Fifo", "a FIFO",
     [](const fs::path& path) { return ::mkfifo(path.c_str(), 0644) == 0 ? "" : std::strerror(errno); }},
    {"Socket", "a socket", MakeSocket},
    {"Folder", "a folder",
     [](const fs::path& path) {
         fs::create_directory(path);
         return "";
     }},
};

// A preview or PDF named after a device, FIFO, socket or folder, directly or
// through a symbolic link, is refused before the run; the node stays as it was.
class OutputOnNode : public testing::TestWithParam<NodeCase> {};

TEST_P(OutputOnNode, IsRefusedBeforeTheRunAndTheNodeStays) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    const fs::path node = scratch.path() / "node";
    if (const std::string why = GetParam().make(node); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::file_type type = fs::symlink_status(node).type();
    fs::create_symlink(node, scratch.path() / "link");
    for (const std::string option : {"--pdf", "--preview"}) {
        for (const fs::path& given : {node, scratch.path() / "link"}) {
            SCOPED_TRACE(option + "=" + given.string());
            const BatchResult result =
                RunBatch({option + "=" + given.string(), source.text(), destination.text()});
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(FirstLine(result.err),
                      "vornalis-batch: " + option + " names " + GetParam().kind + ": " + given.string());
            EXPECT_EQ(fs::symlink_status(node).type(), type);
            EXPECT_TRUE(fs::is_symlink(scratch.path() / "link"));
            EXPECT_EQ(fixtures::FolderContent(destination.path()), Names{});
            EXPECT_EQ(fixtures::FolderContent(scratch.path()), (Names{"link", "node"}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BatchSafety, OutputOnNode, testing::ValuesIn(kNodeCases),
                         [](const testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

// A preview or PDF that would replace one of this run's spreads, whether it
// is there yet or not, or that both options name, is refused before the run.
TEST(BatchSafety, OutputOnASpreadOrOnTheOtherOutputIsRefusedBeforeTheRun) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 8);
    fixtures::WriteBytes(destination.path() / "2b.png", "an older spread");
    fs::create_symlink(destination.path() / "2b.png", destination.path() / "2b-backs.pdf");
    fs::create_symlink(destination.path() / "1a.png", scratch.path() / "to-1a.png");
    const std::string shared = (scratch.path() / "both.png").string();
    fs::create_symlink(shared, scratch.path() / "also-both.png");
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    const std::string spreads = "vornalis-batch: ";
    const std::vector<Case> cases = {
        {{"--pdf=" + destination.text() + "/2b.png"},
         spreads + "--pdf names one of this run's spread files: " + destination.text() + "/2b.png"},
        {{"--preview=" + destination.text() + "/1a.png"},
         spreads + "--preview names one of this run's spread files: " + destination.text() + "/1a.png"},
        {{"--preview=" + destination.text() + "/./sub/../1b.png"},
         spreads + "--preview names one of this run's spread files: " + destination.text() +
             "/./sub/../1b.png"},
        {{"--pdf=" + scratch.text() + "/to-1a.png"},
         spreads + "--pdf names one of this run's spread files: " + scratch.text() + "/to-1a.png"},
        {{"--preview=" + shared, "--pdf=" + shared},
         spreads + "--pdf and --preview name the same file: " + shared},
        {{"--preview=" + shared, "--pdf=" + scratch.text() + "/also-both.png"},
         spreads + "--pdf and --preview name the same file: " + scratch.text() + "/also-both.png"},
        {{"--preview=" + source.text() + "/p03.bmp"},
         spreads + "--preview names one of the pages: " + source.text() + "/p03.bmp"},
        {{"--duplex=manual", "--pdf=" + destination.text() + "/2b.pdf"},
         spreads + "--pdf names one of this run's spread files: " + destination.text() + "/2b-backs.pdf"},
        {{"--duplex=manual", "--pdf=-"}, spreads + "--pdf=- writes one PDF, and --duplex=manual needs two"},
    };
    const auto pages = fixtures::FolderContent(source.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {source.text(), destination.text()});
        const BatchResult result = RunBatch(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(FirstLine(result.err), c.line);
        EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"2b-backs.pdf", "2b.png"}));
        EXPECT_EQ(fixtures::FileText(destination.path() / "2b.png"), "an older spread");
        EXPECT_EQ(fixtures::FolderContent(source.path()), pages);
    }
}

// A preview or PDF named through a symbolic link replaces the file the link
// leads to, by a temporary file and a rename in that file's folder; the link
// stays a link.
TEST(BatchSafety, OutputThroughALinkReplacesTheFileItLeadsTo) {
    ScratchFolder source, destination, links, targets;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(targets.path() / "sheet.png", "an older sheet");
    fs::create_symlink(targets.path() / "sheet.png", links.path() / "sheet.png");
    fs::create_symlink("../" + targets.path().filename().string() + "/booklet.pdf",
                       links.path() / "booklet.pdf");
    const BatchResult result =
        RunBatch({"-q", "--preview=" + links.text() + "/sheet.png", "--pdf=" + links.text() + "/booklet.pdf",
                  source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(links.path() / "sheet.png"));
    EXPECT_TRUE(fs::is_symlink(links.path() / "booklet.pdf"));
    EXPECT_EQ(fixtures::FolderContent(targets.path()), (Names{"booklet.pdf", "sheet.png"}));
    EXPECT_GT(fixtures::ReadPng(targets.path() / "sheet.png").width, 0);
    EXPECT_EQ(fixtures::ReadPdf(targets.path() / "booklet.pdf").pages.size(), 2u);
}

// "--pdf=-" writes the PDF to standard output and the closing message to
// standard error; on a terminal it is refused. An empty --preview is bad usage.
TEST(BatchSafety, PdfGoesToStandardOutputButNeverToATerminal) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    BatchCall call{{"-q", "--pdf=-", source.text(), destination.text()}, {}, {}, {}};
    call.outputFile = (scratch.path() / "piped.pdf").string();
    const BatchResult piped = RunBatch(call);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, Lines({kRunDoneText}));
    EXPECT_EQ(fixtures::ReadPdf(scratch.path() / "piped.pdf").pages.size(), 2u);
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));

    ScratchFolder refusedDestination;
    int terminal = -1;
    int terminalEnd = -1;
    char terminalName[256] = {};
    ASSERT_EQ(::openpty(&terminal, &terminalEnd, terminalName, nullptr, nullptr), 0) << std::strerror(errno);
    call.arguments = {"--pdf=-", source.text(), refusedDestination.text()};
    call.outputFile = terminalName;
    const BatchResult onTerminal = RunBatch(call);
    ::close(terminalEnd);
    ::close(terminal);
    EXPECT_EQ(onTerminal.exitCode, 2);
    EXPECT_EQ(FirstLine(onTerminal.err),
              "vornalis-batch: --pdf=- writes the PDF to standard output, which is a terminal");
    const BatchResult emptyPreview = RunBatch({"--preview=", source.text(), refusedDestination.text()});
    EXPECT_EQ(emptyPreview.exitCode, 2);
    EXPECT_EQ(FirstLine(emptyPreview.err), "vornalis-batch: --preview needs a file name");
    EXPECT_EQ(fixtures::FolderContent(refusedDestination.path()), Names{});
}

// The clean-up removes only what the program marked as its own temporary
// files and no run holds: a user's hidden files of any shape stay, and a
// preview's or PDF's abandoned temporary file goes when that file is written.
TEST(BatchSafety, CleanUpRemovesOnlyTheProgramsOwnAbandonedTemporaryFiles) {
    ScratchFolder source, destination, sheets;
    fixtures::WriteBooklet(source.path(), 4);
    const Names usersFiles = {".holiday2b.jpg.backup", ".1a.png.AbC123", ".vornalis-notes.txt.AbC123"};
    for (const std::string& name : usersFiles) {
        fixtures::WriteBytes(destination.path() / name, "the user's");
    }
    for (const char* name : {".vornalis-1a.png.AbC123", ".vornalis-9b.bmp.Zz9Zz9"}) {
        fixtures::WriteBytes(destination.path() / name, "abandoned");
    }
    for (const char* name :
         {".vornalis-sheet.png.Qw3rty", ".vornalis-booklet.pdf.Qw3rty", ".vornalis-other.png.Qw3rty"}) {
        fixtures::WriteBytes(sheets.path() / name, "abandoned");
    }
    const BatchResult result =
        RunBatch({"-q", "--preview=" + sheets.text() + "/sheet.png",
                  "--pdf=" + sheets.text() + "/booklet.pdf", source.text(), destination.text()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Names expected = usersFiles;
    expected.insert(expected.end(), {"1a.png", "1b.png"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fixtures::FolderContent(destination.path()), expected);
    for (const std::string& name : usersFiles) {
        EXPECT_EQ(fixtures::FileText(destination.path() / name), "the user's");
    }
    EXPECT_EQ(fixtures::FolderContent(sheets.path()),
              (Names{".vornalis-other.png.Qw3rty", "booklet.pdf", "sheet.png"}));
}

// A pipe whose reader has gone: on standard error it only drops progress and
// warnings; on standard output it is a failed write, told by exit status 2
// after the run. Either way every spread is written and no temporary file stays.
TEST(BatchSafety, ClosedPipeNeitherEndsTheRunNorPassesForSuccess) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 16);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0) << std::strerror(errno);
    ::close(pipeEnds[0]);
    for (const bool outputToo : {false, true}) {
        SCOPED_TRACE(outputToo ? "standard output and error" : "standard error");
        ScratchFolder destination;
        BatchCall call{{source.text(), destination.text()}, {}, {}, {}};
        call.errorDescriptor = pipeEnds[1];
        call.outputDescriptor = outputToo ? pipeEnds[1] : -1;
        const BatchResult result = RunBatch(call);
        EXPECT_EQ(result.endingSignal, 0);
        EXPECT_EQ(result.exitCode, outputToo ? 2 : 0);
        EXPECT_EQ(result.out, outputToo ? "" : Lines({kRunDoneText}));
        EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), 8u);
        EXPECT_EQ(HiddenFiles(destination.path()), Names{});
    }
    ::close(pipeEnds[1]);
}

// Runs that could not write a single spread do not start: exit status 2 and a
// line that names the cause, nothing written.
TEST(BatchSafety, RunThatCannotWriteAnythingDoesNotStart) {
    ScratchFolder source, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(scratch.path() / "file", "a file");
    const std::string missing = scratch.text() + "/missing";
    const std::string file = scratch.text() + "/file";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{source.text(), missing}, "DEST cannot be found: " + missing + ": " + std::strerror(ENOENT)},
        {{source.text(), file}, "DEST is not a folder: " + file},
        {{source.text(), ""}, "DEST is empty"},
        {{"--prefix=a/b", source.text(), scratch.text()},
         "--prefix makes spread names that are not plain file names: a/b1a.png"},
        {{"--digits=255", source.text(), scratch.text()},
         "spread names are longer than DEST's file system allows (255 bytes): " + std::string(254, '0') +
             "1a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "vornalis-batch: " + c.line + "\n");
        EXPECT_EQ(fixtures::FolderContent(scratch.path()), Names{"file"});
    }
}

// A spread the pages' headers show to be too large to hold is refused before
// any page is decoded or any spread written.
TEST(BatchSafety, SpreadTooLargeByItsHeadersIsRefusedBeforeTheRun) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    // Pages 1 and 2 make spread 1b: each alone may be held, side by side they cannot.
    const std::vector<std::uint8_t> huge = fixtures::PngFromChunks(30000, 30000, 8, 2, {});
    for (const char* name : {"p01.bmp", "p02.bmp"}) {
        fs::remove(source.path() / name);
        fixtures::WriteBytes(source.path() / (std::string(name).substr(0, 3) + ".png"),
                             std::string(huge.begin(), huge.end()));
    }
    const BatchResult result = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "vornalis-batch: spread 1b cannot be made: image of 60000 x 30000 pixels is too large to hold\n");
    EXPECT_EQ(fixtures::FolderContent(destination.path()), Names{});
}

// A folder another run holds (its lock on the folder itself) is not written into.
TEST(BatchSafety, DestinationHeldByAnotherRunIsRefused) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(destination.path() / ".vornalis-1a.png.AbC123", "the other run's");
    const int held = ::open(destination.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
    const BatchResult result = RunBatch({source.text(), destination.text()});
    ::close(held);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vornalis-batch: DEST is being written by another run\n");
    EXPECT_EQ(fixtures::FolderContent(destination.path()), Names{".vornalis-1a.png.AbC123"});
    EXPECT_EQ(RunBatch({"-q", source.text(), destination.text()}).exitCode, 0);
}

} // namespace
} // namespace vornalis
