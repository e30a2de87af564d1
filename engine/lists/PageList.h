#pragma once

#include <string>
#include <vector>

namespace vornalis {

// Appends to NameList the bare names of the files directly inside SearchDir whose
// extension is exactly one of the format table's, in the order the file system
// lists them. Raises EngineError when the folder text fails one of the folder
// checks; a folder that passes them but cannot be listed yields nothing.
void SearchFile(const std::string& SearchDir, std::vector<std::string>& NameList);

// Sorts page names with the collator of the user's default locale (LC_ALL, else
// LC_COLLATE, else LANG; "C" and "POSIX" mean the root collation) at secondary
// strength; names that collate equal are ordered by their bytes.
void SortPageNames(std::vector<std::string>& names);

// The page list of a source folder: SearchFile, then SortPageNames.
std::vector<std::string> BuildPageList(const std::string& sourceFolderText);

// An entry of a folder named like a page that is not read as one, since it is
// no regular file, and what it is instead ("a FIFO", "a symbolic link to
// nothing", ...).
struct SkippedEntry {
    std::string name;
    std::string kind;
    friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};

// The page list as BuildPageList makes it, and the entries named like pages
// that it leaves out (by name), for a front end that tells of them.
struct SourceListing {
    std::vector<std::string> pages;
    std::vector<SkippedEntry> skipped;
};

// As BuildPageList, except that a folder which passes the folder checks but
// cannot be listed raises EngineError about the folder, with the system's
// reason, rather than yielding no pages.
SourceListing ListSourceFolder(const std::string& sourceFolderText);

} // namespace vornalis
