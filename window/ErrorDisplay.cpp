#include "ErrorDisplay.h"

namespace vornalis {

std::string ErrorDisplayText(const std::string& message) {
    // Every byte of a UTF-8 sequence for a character beyond ASCII is at least
    // 0x80, so the last byte decides as well as the last character would.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

} // namespace vornalis
