/*
 * Tests the parsers that turn /proc and control-group file text into memory figures, then the live
 * reader ReadMemoryFigures and CountUsableCores. The parsers take text rather than paths, so each
 * case feeds hand-written contents and compares an optional result, where nullopt stands for text
 * they cannot use. The last test reads the running process and checks, in a forked child, that a
 * lowered address-space limit is reported.
 */
#include "run/SystemFigures.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vornalis {
namespace {

TEST(SystemFigures, MemAvailableIsReadInBytes) {
    const std::string meminfo = "MemTotal:       24683496 kB\n"
                                "MemFree:         1234567 kB\n"
                                "MemAvailable:   22630228 kB\n"
                                "Buffers:          123456 kB\n";
    // The kB figure is multiplied by 1024: 22630228 kB is 23173353472 bytes.
    EXPECT_EQ(ParseMemAvailable(meminfo), std::uint64_t{22630228} * 1024);
    // With no MemAvailable line there is no figure at all; MemFree is not used in its place.
    EXPECT_EQ(ParseMemAvailable("MemTotal: 100 kB\nMemFree: 50 kB\n"), std::nullopt) << "a kernel without it";
    EXPECT_EQ(ParseMemAvailable("MemAvailable: many kB\n"), std::nullopt);
    EXPECT_EQ(ParseMemAvailable(""), std::nullopt);
}

TEST(SystemFigures, ControlGroupFilesGiveALimitOrNone) {
    struct Case {
        std::string max, current;
        std::optional<ControlGroupMemory> memory;
    };
    // A "max" limit gives a figure with no limit but still reads the usage. Text without a
    // trailing newline is accepted, while empty or non-numeric text in either file gives no
    // figure.
    const Case cases[] = {
        {"4294967296\n", "1073741824\n", ControlGroupMemory{4294967296, 1073741824}},
        {"max\n", "5000\n", ControlGroupMemory{std::nullopt, 5000}},
        {"max", "0", ControlGroupMemory{std::nullopt, 0}},
        {"", "5000\n", std::nullopt},
        {"4096\n", "", std::nullopt},
        {"lots\n", "5000\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max + "/" + c.current);
        const auto memory = ParseControlGroupMemory(c.max, c.current);
        ASSERT_EQ(memory.has_value(), c.memory.has_value());
        if (memory) {
            EXPECT_EQ(memory->limit, c.memory->limit);
            EXPECT_EQ(memory->usage, c.memory->usage);
        }
    }
}

TEST(SystemFigures, TheControlGroupIsFoundBelowTheMountedFileSystem) {
    // In each mountinfo line the fourth field is the root of the mount within its file system and
    // the fifth is the mount point. The file-system type follows the " - " separator.
    const std::string pureV2 =
        "24 30 0:22 / /proc rw,nosuid - proc proc rw\n"
        "27 24 0:25 / /sys/fs/cgroup rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
    // Both version 1 and version 2 are mounted, so only the "0::" line of /proc/self/cgroup, the
    // version 2 group, may be matched against the cgroup2 mount.
    const std::string hybrid =
        "35 25 0:30 / /sys/fs/cgroup/unified rw,nosuid shared:10 - cgroup2 cgroup2 rw\n"
        "36 25 0:31 / /sys/fs/cgroup/memory rw shared:11 - cgroup cgroup rw,memory\n";
    // The mount's root is /user.slice, so group /user.slice/app.scope maps to
    // /sys/fs/cgroup/app.scope, and groups outside /user.slice cannot be reached.
    const std::string namespaced = "40 30 0:25 /user.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    const std::string v1Only = "36 25 0:31 / /sys/fs/cgroup/memory rw shared:11 - cgroup cgroup rw,memory\n";
    struct Case {
        std::string name, procCgroup, mountinfo;
        std::optional<std::string> folder;
    };
    // "user.slice2" starts with the mount root's text but is not below it as a path, so it must
    // not match.
    const Case cases[] = {
        {"a user's session", "0::/user.slice/user-1000.slice/session-2.scope\n", pureV2,
         "/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope"},
        {"the root group", "0::/\n", pureV2, "/sys/fs/cgroup"},
        {"beside version 1 controllers", "4:memory:/job\n0::/job\n", hybrid, "/sys/fs/cgroup/unified/job"},
        {"a mount that shows a part of the tree", "0::/user.slice/app.scope\n", namespaced,
         "/sys/fs/cgroup/app.scope"},
        {"a group outside the mounted part", "0::/system.slice/x.service\n", namespaced, std::nullopt},
        {"a group that only shares the start of the name", "0::/user.slice2/x\n", namespaced, std::nullopt},
        {"version 1 alone", "4:memory:/job\n", v1Only, std::nullopt},
        {"no mount", "0::/job\n", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = FindControlGroup(c.procCgroup, c.mountinfo);
        ASSERT_EQ(place.has_value(), c.folder.has_value());
        if (place) {
            EXPECT_EQ(place->folder, *c.folder);
            // rfind with position 0 checks that the folder starts with its mount point.
            EXPECT_EQ(place->folder.rfind(place->mountPoint, 0), 0u);
        }
    }
}

TEST(SystemFigures, LeadingNumberOfStatmAndControlGroupFiles) {
    // The first field of statm-style text is taken and the rest ignored.
    EXPECT_EQ(ParseLeadingNumber("21590 2940 2216 224 0 1712 0\n"), 21590u);
    EXPECT_EQ(ParseLeadingNumber("  77\n"), 77u);
    EXPECT_EQ(ParseLeadingNumber("max\n"), std::nullopt);
    // A minus sign is refused rather than wrapped into a large unsigned number.
    EXPECT_EQ(ParseLeadingNumber("-5"), std::nullopt);
    EXPECT_EQ(ParseLeadingNumber(""), std::nullopt);
}

// The reader sees the limits the process runs under: here a child's own.
TEST(SystemFigures, ReadsTheAddressSpaceLimitAndWhatIsMapped) {
    const MemoryFigures unlimitedFigures = ReadMemoryFigures();
    EXPECT_TRUE(unlimitedFigures.systemAvailable)
        << "/proc/meminfo has MemAvailable on every supported kernel";
    EXPECT_GT(unlimitedFigures.addressSpaceUsed, 0u);
    EXPECT_GE(CountUsableCores(), 1u);

    // Setting both the soft and the hard limit lowers the hard limit for good, so the limit is set
    // in a child and the test process keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        // What is already mapped plus 1 GiB (1073741824 bytes), so the child can keep running
        // under the limit.
        const rlim_t limit = unlimitedFigures.addressSpaceUsed + (rlim_t{1} << 30);
        const rlimit bound{limit, limit};
        const bool seen =
            ::setrlimit(RLIMIT_AS, &bound) == 0 && ReadMemoryFigures().addressSpaceLimit == limit;
        ::_exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace vornalis
