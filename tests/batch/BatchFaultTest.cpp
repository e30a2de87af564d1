// vornalis-batch under the faults a desktop meets and the limits a machine
// sets: a full disk, too little memory, a kill part way. Each run is a child
// process with its own limits; every run must end with its usual messages,
// leave only whole spread files and lose no page.

#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::ErrorLine;
using batchtest::Lines;
using fixtures::ScratchFolder;
using Arguments = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address sanitizer reserves terabytes of address space as it starts, so
// a program built with it cannot start under an address-space limit.
#define SKIP_UNDER_ADDRESS_SANITIZER()                                                                       \
    if (kAddressSanitizer) {                                                                                 \
        GTEST_SKIP() << "an address-space limit leaves no room for the address sanitizer";                   \
    }

// What a child runs under: resource limits, and SIGXFSZ ignored under a
// file-size limit, so that writing beyond it fails as writing to a full disk
// does instead of killing the process.
struct ChildLimits {
    std::optional<rlim_t> addressSpace;
    std::optional<rlim_t> fileSize;
};

struct BatchResult {
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

// vornalis-batch as a child process, standard output and error captured in files.
class BatchProcess {
public:
    BatchProcess(const Arguments& arguments, const ChildLimits& limits) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            Exec(arguments, limits);
        }
    }
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;
    ~BatchProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    void Signal(int signal) const { ::kill(pid_, signal); }

    BatchResult Wait() {
        BatchResult result;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        waited_ = true;
        result.out = fixtures::FileText(capture_.path() / "out");
        result.err = fixtures::FileText(capture_.path() / "err");
        return result;
    }

private:
    [[noreturn]] void Exec(const Arguments& arguments, const ChildLimits& limits) const {
        const auto limit = [](int resource, rlim_t bytes) {
            const rlimit bound{bytes, bytes};
            return ::setrlimit(resource, &bound) == 0;
        };
        if ((limits.addressSpace && !limit(RLIMIT_AS, *limits.addressSpace)) ||
            (limits.fileSize &&
             (!limit(RLIMIT_FSIZE, *limits.fileSize) || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR))) {
            ::_exit(127);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open((capture_.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((capture_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(VORNALIS_BATCH_EXE)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(VORNALIS_BATCH_EXE, argv.data());
        ::_exit(127);
    }

    ScratchFolder capture_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

BatchResult RunBatch(const Arguments& arguments, const ChildLimits& limits = {}) {
    return BatchProcess(arguments, limits).Wait();
}

std::string LastLine(const std::string& text) {
    const std::string lines = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    return lines.substr(lines.rfind('\n') == std::string::npos ? 0 : lines.rfind('\n') + 1);
}

// Every file of a folder and its bytes.
using FolderBytes = std::map<std::string, Bytes>;

FolderBytes ReadFolder(const fs::path& folder) {
    FolderBytes files;
    for (const std::string& name : fixtures::FolderContent(folder)) {
        files[name] = fixtures::FileBytes(folder / name);
    }
    return files;
}

// The files of `all` with those names.
FolderBytes Only(const FolderBytes& all, const Names& names) {
    FolderBytes some;
    for (const std::string& name : names) {
        some[name] = all.at(name);
    }
    return some;
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
    fixtures::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
}

// Eight small pages, of which page 2 and its partner page 5, the pages of
// spread 2a, are large noise: spreads 1a and 1b take a few hundred bytes
// and 2a about a hundred kilobytes in any format.
void WriteBookletWithLargeSpread2a(const fs::path& folder) {
    fixtures::WriteBooklet(folder, 8);
    for (const char* page : {"p02", "p05"}) {
        fs::remove(folder / (std::string(page) + ".bmp"));
        WriteFile(folder / (std::string(page) + ".png"), fixtures::NoisePng(200, 150, page[2]));
    }
}

// A run with too little room for its spreads: its result and what it wrote;
// nothing when the room could not be limited.
struct CrampedRun {
    BatchResult result;
    FolderBytes written;
};
using CrampedRunner =
    std::function<std::optional<CrampedRun>(const Arguments& options, const fs::path& source)>;

// In each format the run writes 1a and 1b whole, finds no room for 2a, says
// so and stops; no temporary file stays and the pages are as they were.
// False when the room could not be limited.
bool ExpectEachFormatStopsAt2aForWantOfRoom(const CrampedRunner& runCramped, const std::string& cause) {
    ScratchFolder source;
    WriteBookletWithLargeSpread2a(source.path());
    const FolderBytes pagesBefore = ReadFolder(source.path());
    for (const std::string format : {"PNG", "JPG", "BMP"}) {
        SCOPED_TRACE(format);
        ScratchFolder referenceFolder;
        EXPECT_EQ(RunBatch({"--format", format, source.text(), referenceFolder.text()}).exitCode, 0);
        // One worker: with two, 2a's temporary file may take the room before
        // 1b's is whole, and the run then rightly stops at 1b instead.
        const auto cramped = runCramped({"--format", format, "--jobs", "1"}, source.path());
        if (!cramped) {
            return false;
        }
        const std::string extension = format == "JPG" ? ".jpg" : format == "BMP" ? ".bmp" : ".png";
        const std::string formatName = format == "JPG" ? "JPEG" : format;
        EXPECT_EQ(cramped->result.exitCode, 1) << cramped->result.err;
        EXPECT_EQ(cramped->result.out, Lines({kRunFailedText, kRunDoneText}));
        EXPECT_EQ(LastLine(cramped->result.err),
                  ErrorLine("spread 2a failed: 2a" + extension + ": " + formatName +
                            " spread cannot be written: " + cause));
        EXPECT_TRUE(cramped->written ==
                    Only(ReadFolder(referenceFolder.path()), {"1a" + extension, "1b" + extension}));
        EXPECT_TRUE(ReadFolder(source.path()) == pagesBefore);
    }
    return true;
}

TEST(BatchFaults, FileSizeLimitStandsInForAFullDisk) {
    ExpectEachFormatStopsAt2aForWantOfRoom(
        [](Arguments arguments, const fs::path& source) {
            ScratchFolder destination;
            arguments.insert(arguments.end(), {source.string(), destination.text()});
            const BatchResult result = RunBatch(arguments, {.addressSpace = std::nullopt, .fileSize = 16384});
            return std::optional(CrampedRun{result, ReadFolder(destination.path())});
        },
        std::strerror(EFBIG));
}

// Runs vornalis-batch with DEST on a fresh tmpfs of 32 KiB in a mount
// namespace of its own, and takes what DEST holds out of it; nothing when no
// tmpfs could be mounted.
std::optional<CrampedRun> RunOnSmallTmpfs(Arguments arguments, const fs::path& source) {
    ScratchFolder scratch;
    const fs::path destination = scratch.path() / "tmpfs";
    const fs::path report = scratch.path() / "report";
    fs::create_directory(destination);
    fs::create_directory(report);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ownNamespace = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (!ownNamespace || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", destination.c_str(), "tmpfs", 0, "size=32k") != 0) {
            ::_exit(77);
        }
        arguments.insert(arguments.end(), {source.string(), destination.string()});
        const BatchResult result = RunBatch(arguments);
        fixtures::WriteBytes(report / ".out", result.out);
        fixtures::WriteBytes(report / ".err", result.err);
        for (const auto& [name, bytes] : ReadFolder(destination)) {
            WriteFile(report / name, bytes);
        }
        ::_exit(result.exitCode);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    const BatchResult result{WEXITSTATUS(status), 0, fixtures::FileText(report / ".out"),
                             fixtures::FileText(report / ".err")};
    fs::remove(report / ".out");
    fs::remove(report / ".err");
    return CrampedRun{result, ReadFolder(report)};
}

TEST(BatchFaults, FullTmpfs) {
    if (!ExpectEachFormatStopsAt2aForWantOfRoom(&RunOnSmallTmpfs, std::strerror(ENOSPC))) {
        GTEST_SKIP() << "no tmpfs can be mounted here (it takes a mount namespace of one's own)";
    }
}

// A BMP header claiming a page of 30000 x 30000 pixels, with no pixels:
// without a memory limit the decoder refuses it for its missing pixel data.
Bytes HugeBmpHeader() {
    Bytes bmp{'B', 'M'};
    const std::pair<std::uint32_t, int> fields[] = {
        {54, 4}, {0, 4}, {54, 4}, {40, 4},   {30000, 4}, {30000, 4}, {1, 2},
        {24, 2}, {0, 4}, {0, 4},  {2835, 4}, {2835, 4},  {0, 4},     {0, 4},
    };
    for (const auto& [value, size] : fields) {
        for (int k = 0; k < size; ++k) {
            bmp.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        }
    }
    return bmp;
}

// Room for the program and a few workers, not for a spread of gigabytes.
constexpr rlim_t kAddressSpace = rlim_t{768} << 20;

// A spread too large for the memory at hand is refused before the run, as its
// pages' headers show, saying what it needs and what there is; no spread is
// written, not even those before it.
TEST(BatchFaults, SpreadTooLargeForTheMemoryFailsSayingWhatItNeeds) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    struct Case {
        std::string hugePage;
        std::string spread;
        Names written;
    };
    const Case cases[] = {{"p00", "1a", {}}, {"p02", "2a", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hugePage);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 8);
        WriteFile(source.path() / (c.hugePage + ".bmp"), HugeBmpHeader());
        const BatchResult result = RunBatch({source.text(), destination.text()},
                                            {.addressSpace = kAddressSpace, .fileSize = std::nullopt});
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.out, "");
        const std::string line = LastLine(result.err);
        EXPECT_TRUE(std::regex_match(line, std::regex("vornalis-batch: spread " + c.spread +
                                                      " cannot be made: it needs [0-9]\\.[0-9] GB of memory; "
                                                      "[0-9]{3} MB available")))
            << line;
        EXPECT_EQ(fixtures::FolderContent(destination.path()), c.written);
    }
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    WriteFile(source.path() / "p00.bmp", HugeBmpHeader());
    EXPECT_EQ(LastLine(RunBatch({source.text(), destination.text()}).err),
              ErrorLine("spread 1a failed: p00.bmp: BMP page cannot be decoded: pixel data is cut short"))
        << "without a limit";
}

// A JPEG page with 1 MiB of metadata before its frame header, which claims
// 20000 x 20000 pixels: the run cannot judge it from its first bytes, and
// the decoder takes its 1.2 GB raster (the scan, cut short, is filled in).
Bytes JpegWithFarHugeFrame() {
    const Bytes jpeg = fixtures::JpegPage(16, 16);
    Bytes file(jpeg.begin(), jpeg.begin() + 2);
    for (int k = 0; k < 17; ++k) {
        file.insert(file.end(), {0xFF, 0xE1, 0xFF, 0xFF});
        file.resize(file.size() + 0xFFFF - 2, 'x');
    }
    // The encoder's segments, each a marker and a length, up to the frame header.
    std::size_t segment = 2;
    while (segment + 9 < jpeg.size() && jpeg[segment + 1] != 0xC0) {
        segment += 2 + ((std::size_t{jpeg[segment + 2]} << 8) | jpeg[segment + 3]);
    }
    Bytes rest(jpeg.begin() + 2, jpeg.end());
    const std::size_t size = segment - 2 + 5; // the frame's height, then its width
    rest.at(size) = rest.at(size + 2) = 20000 >> 8;
    rest.at(size + 1) = rest.at(size + 3) = 20000 & 0xFF;
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

TEST(BatchFaults, AllocationThatFailsAllTheSameSaysSo) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    fs::remove(source.path() / "p00.bmp");
    WriteFile(source.path() / "p00.jpg", JpegWithFarHugeFrame());
    const BatchResult result = RunBatch({source.text(), destination.text()},
                                        {.addressSpace = kAddressSpace, .fileSize = std::nullopt});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, Lines({kRunFailedText, kRunDoneText}));
    const std::string line = LastLine(result.err);
    EXPECT_TRUE(std::regex_match(
        line, std::regex("vornalis-batch: spread 1a failed: it needs more memory than the [0-9]{3} MB "
                         "available")))
        << line;
    EXPECT_TRUE(fs::is_empty(destination.path()));
}

bool IsTemporaryFile(const std::string& name) {
    return name.starts_with(".");
}

// Killed part way, a run leaves only whole spreads under their names; a rerun
// completes and leaves no temporary file.
TEST(BatchFaults, KilledRunLeavesWholeSpreadsAndARerunCompletes) {
    ScratchFolder source, referenceFolder, destination;
    for (int k = 0; k < 16; ++k) {
        WriteFile(source.path() / ("page" + std::to_string(10 + k) + ".png"),
                  fixtures::NoisePng(500, 700, k));
    }
    ASSERT_EQ(RunBatch({source.text(), referenceFolder.text()}).exitCode, 0);
    const FolderBytes reference = ReadFolder(referenceFolder.path());
    const FolderBytes pagesBefore = ReadFolder(source.path());

    // One worker, so that the spreads after 1a are still to come when the kill
    // lands: with a worker a core they may all be done by then.
    BatchProcess run({"--jobs", "1", source.text(), destination.text()}, {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(destination.path() / "1a.png") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.Signal(SIGKILL);
    const BatchResult killed = run.Wait();
    ASSERT_EQ(killed.signal, SIGKILL) << "the run ended before it could be killed";
    std::size_t whole = 0;
    for (const auto& [name, bytes] : ReadFolder(destination.path())) {
        if (!IsTemporaryFile(name)) {
            EXPECT_TRUE(reference.contains(name) && bytes == reference.at(name)) << name << " is not whole";
            ++whole;
        }
    }
    EXPECT_LT(whole, reference.size()) << "the run was not killed part way";

    const BatchResult rerun = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(rerun.out, Lines({kRunDoneText}));
    EXPECT_TRUE(ReadFolder(destination.path()) == reference);
    EXPECT_TRUE(ReadFolder(source.path()) == pagesBefore);
}

} // namespace
} // namespace vornalis
