/*
 * Reads the process's memory figures and usable core count from /proc files, the version 2
 * control-group file system and the resource limits. Small text helpers split file text into lines
 * and blank-separated words; the public parsers take the text of one file each, so they can be fed
 * any text. To find the process's group, the cgroup2 mount is located in mountinfo, the "0::" line
 * of /proc/self/cgroup is placed below it, and the memory files of that folder and each parent up
 * to the mount point are read. Any file or figure that cannot be read is left out rather than
 * raising.
 */
#include "run/SystemFigures.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vornalis {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. Nothing when it cannot be opened.
std::optional<std::string> FileText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Strips spaces, tabs and newlines from both ends. Text of blanks only gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// Splits on runs of spaces and tabs. Example: "  a\tbb c " gives "a", "bb", "c".
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!(line = TrimBlanks(line)).empty()) {
        // With no blank left, find_first_of gives npos and the min makes the last word run to the
        // end.
        const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

// Calls eachLine for each '\n'-separated line without its newline. A last line with no newline is
// still visited, "a\n" visits only "a", and blank lines in between are visited as empty views.
template <typename EachLine> void ForEachLine(std::string_view text, EachLine eachLine) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        eachLine(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The mount point of the version 2 control-group file system and the group
// it shows as its root: fields 5 and 4 of the mountinfo line whose type,
// after the "-", is cgroup2.
struct ControlGroupMount {
    std::string_view root;
    std::string_view mountPoint;
};

std::optional<ControlGroupMount> FindControlGroupMount(std::string_view mountinfo) {
    std::optional<ControlGroupMount> found;
    ForEachLine(mountinfo, [&](std::string_view line) {
        const std::vector<std::string_view> words = Words(line);
        // The optional fields of a mountinfo line start at index 6 and end at the "-" separator,
        // so the search for it starts there. Only the first cgroup2 line is kept.
        for (std::size_t k = 6; k + 1 < words.size() && !found; ++k) {
            if (words[k] == "-" && words[k + 1] == "cgroup2") {
                found = ControlGroupMount{words[3], words[4]};
            }
        }
    });
    return found;
}

// The group's path below the mounted root; nothing for a group outside it.
std::optional<std::string_view> PathBelowRoot(std::string_view path, std::string_view root) {
    // With the mount showing the whole hierarchy, every path is below it unchanged.
    if (root == "/") {
        return path;
    }
    // The '/' check keeps root "/a" from matching "/ab". Example: root "/a", path "/a/b" gives
    // "/b"; path "/a" gives "".
    if (path == root || (path.starts_with(root) && path[root.size()] == '/')) {
        return path.substr(root.size());
    }
    return std::nullopt;
}

// A level lacking either memory file, as a folder without the memory controller would, gives
// nothing.
std::optional<ControlGroupMemory> ReadControlGroupLevel(const fs::path& folder) {
    const auto maxText = FileText(folder / "memory.max");
    const auto currentText = FileText(folder / "memory.current");
    if (!maxText || !currentText) {
        return std::nullopt;
    }
    return ParseControlGroupMemory(*maxText, *currentText);
}

// The process's group and each parent up to the mount point.
std::vector<ControlGroupMemory> ReadControlGroups() {
    std::vector<ControlGroupMemory> levels;
    const auto procCgroup = FileText("/proc/self/cgroup");
    const auto mountinfo = FileText("/proc/self/mountinfo");
    const auto place = procCgroup && mountinfo ? FindControlGroup(*procCgroup, *mountinfo) : std::nullopt;
    if (!place) {
        return levels;
    }
    const fs::path top = place->mountPoint;
    // Walks from the group's own folder upward, so the innermost level comes first. Levels without
    // readable figures are skipped, not ended on.
    for (fs::path level = place->folder;; level = level.parent_path()) {
        if (const auto memory = ReadControlGroupLevel(level)) {
            levels.push_back(*memory);
        }
        // The second test stops at the file system's root, should the walk never meet the mount
        // point.
        if (level == top || level == level.parent_path()) {
            break;
        }
    }
    return levels;
}

std::optional<std::uint64_t> AddressSpaceLimit() {
    rlimit limit{};
    // An unlimited soft limit counts as no limit.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t AddressSpaceUsed() {
    const auto statm = FileText("/proc/self/statm");
    const auto pages = statm ? ParseLeadingNumber(*statm) : std::nullopt;
    // The first statm field counts pages, so it is scaled by the page size. Unreadable statm gives
    // 0.
    return pages.value_or(0) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// Only leading digits count: "123 456" gives 123. A sign, no digits, or a value past 64 bits gives
// nothing.
std::optional<std::uint64_t> ParseLeadingNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> ParseMemAvailable(std::string_view meminfo) {
    std::optional<std::uint64_t> available;
    ForEachLine(meminfo, [&](std::string_view line) {
        const std::vector<std::string_view> words = Words(line);
        // Matches a line like "MemAvailable:  812344 kB", giving 812344 * 1024 bytes. Should
        // several match, the last wins.
        if (words.size() == 3 && words[0] == "MemAvailable:" && words[2] == "kB") {
            if (const auto kilobytes = ParseLeadingNumber(words[1])) {
                available = *kilobytes * 1024;
            }
        }
    });
    return available;
}

std::optional<ControlGroupMemory> ParseControlGroupMemory(std::string_view maxText,
                                                          std::string_view currentText) {
    const auto usage = ParseLeadingNumber(currentText);
    if (!usage) {
        return std::nullopt;
    }
    // "max" in memory.max means the level has no limit, kept as an empty limit with the usage.
    if (TrimBlanks(maxText) == "max") {
        return ControlGroupMemory{std::nullopt, *usage};
    }
    const auto limit = ParseLeadingNumber(maxText);
    if (!limit) {
        return std::nullopt;
    }
    return ControlGroupMemory{*limit, *usage};
}

std::optional<ControlGroupPlace> FindControlGroup(std::string_view procCgroup, std::string_view mountinfo) {
    const auto mount = FindControlGroupMount(mountinfo);
    std::optional<ControlGroupPlace> place;
    ForEachLine(procCgroup, [&](std::string_view line) {
        // Only the version 2 line, "0::" and the group's path, is used. Without a cgroup2 mount no
        // line can be placed.
        if (!mount || !line.starts_with("0::/")) {
            return;
        }
        // substr(3) keeps the leading '/' of the path.
        if (const auto path = PathBelowRoot(line.substr(3), mount->root)) {
            fs::path folder =
                (fs::path(mount->mountPoint) / fs::path(*path).relative_path()).lexically_normal();
            // A group at the mount's root gives an empty path, so the joined path ends in '/' and
            // has no filename. Taking its parent leaves the mount point itself, which the upward
            // walk stops at.
            if (!folder.has_filename()) {
                folder = folder.parent_path();
            }
            place = ControlGroupPlace{std::string(mount->mountPoint), folder.string()};
        }
    });
    return place;
}

MemoryFigures ReadMemoryFigures() {
    MemoryFigures figures;
    if (const auto meminfo = FileText("/proc/meminfo")) {
        figures.systemAvailable = ParseMemAvailable(*meminfo);
    }
    figures.controlGroups = ReadControlGroups();
    figures.addressSpaceLimit = AddressSpaceLimit();
    figures.addressSpaceUsed = AddressSpaceUsed();
    return figures;
}

unsigned CountUsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The affinity mask counts only the cores this process may be scheduled on. If it cannot be
    // read or is empty, the machine's count is used, and at least 1 is returned.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&cores));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace vornalis
