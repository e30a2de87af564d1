#pragma once

#include <string>

namespace vornalis {

// Folder text and file name joined by the native separator; none is added when
// the folder text already ends in one. Folder texts are used as they stand.
std::string JoinFolderAndName(const std::string& folderText, const std::string& fileName);

// The text from the last "." that follows the last separator, dot included;
// empty when there is no such dot. "x.tar.png" gives ".png", ".png" gives ".png".
std::string ExtensionOf(const std::string& path);

// The text after the last separator.
std::string BareFileName(const std::string& path);

// True for a name that can only land directly inside a folder: not empty,
// not "." or "..", and holding no separator and no NUL.
bool IsPlainFileName(const std::string& name);

} // namespace vornalis
