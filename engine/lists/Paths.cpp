#include "lists/Paths.h"

namespace vornalis {

namespace {
constexpr char kSeparator = '/';
}

std::string JoinFolderAndName(const std::string& folderText, const std::string& fileName) {
    if (!folderText.empty() && folderText.back() == kSeparator) {
        return folderText + fileName;
    }
    return folderText + kSeparator + fileName;
}

std::string ExtensionOf(const std::string& path) {
    const auto lastSeparator = path.rfind(kSeparator);
    const auto nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const auto lastDot = path.rfind('.');
    if (lastDot == std::string::npos || lastDot < nameStart) {
        return {};
    }
    return path.substr(lastDot);
}

std::string BareFileName(const std::string& path) {
    const auto lastSeparator = path.rfind(kSeparator);
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find(kSeparator) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace vornalis
