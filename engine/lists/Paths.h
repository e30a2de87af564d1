#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// Folder text and file name joined by the native separator; none is added when
// the folder text already ends in one. Folder texts are used as they stand.
std::string JoinFolderAndName(const std::string& folderText, const std::string& fileName);

// The text from the last "." that follows the last separator, dot included;
// empty when there is no such dot. "x.tar.png" gives ".png", ".png" gives ".png".
std::string ExtensionOf(const std::string& path);

// The text after the last separator.
std::string BareFileName(const std::string& path);

// The name of the folder the text names: its last component, separators at
// the end ignored, and for "." or ".." the name of the folder they stand for;
// empty for the root.
std::string FolderName(const std::string& folderText);

// True when path names an existing file that is one of files, by identity
// however it is spelt (hard links and symbolic links included).
bool IsOneOfFiles(const std::string& path, const std::vector<std::string>& files);

// The file path leads to: each symbolic link followed in turn, a relative one
// from the folder the link is in; path itself when it is no link (or names
// nothing). Raises EngineError for links that lead round in a loop.
std::string FollowLinks(const std::string& path);

// The folder part of a path, separator kept, or "." for a bare file name.
std::string FolderPart(const std::string& path);

// True when the two paths lead to one place, whether or not a file is there:
// made absolute, with "." and ".." and the links of the folders that exist resolved.
bool IsSamePath(const std::string& a, const std::string& b);

// What path names when it is there and not a regular file: "a device", "a
// FIFO", "a socket", "a folder" or "a special file"; nothing for a regular
// file, a symbolic link (which renaming replaces, never follows) or nothing.
std::optional<std::string> NonRegularKind(const std::string& path);

// True for a name that can only land directly inside a folder: not empty,
// not "." or "..", and holding no separator and no NUL.
bool IsPlainFileName(const std::string& name);

} // namespace vornalis
