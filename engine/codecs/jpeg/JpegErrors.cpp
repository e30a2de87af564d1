#include "codecs/jpeg/JpegErrors.h"

namespace vornalis {

namespace {

[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

} // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = OnFatalError;
    manager->emit_message = IgnoreMessage;
    return manager;
}

} // namespace vornalis
