#pragma once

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

// True for a name that can only land directly inside a folder: not empty,
// not "." or "..", and holding no separator and no NUL.
bool IsPlainFileName(const std::string& name);

} // namespace vornalis
