#include "lists/Paths.h"

#include <filesystem>
#include <system_error>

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

std::string FolderName(const std::string& folderText) {
    const auto last = folderText.find_last_not_of(kSeparator);
    const std::string name =
        last == std::string::npos ? std::string() : BareFileName(folderText.substr(0, last + 1));
    if (name != "." && name != "..") {
        return name;
    }
    std::error_code error;
    const auto folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(folderText, error), error);
    return error ? name : folder.filename().string();
}

bool IsOneOfFiles(const std::string& path, const std::vector<std::string>& files) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    for (const std::string& file : files) {
        if (std::filesystem::equivalent(path, file, error)) {
            return true;
        }
    }
    return false;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find(kSeparator) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace vornalis
