/*
 * Routes libjpeg's errors into a JpegErrorTrap: a fatal error formats the library's message into
 * the trap and longjmps to the caller's setjmp guard, while warnings are counted and only the
 * first one's text is kept.
 */
#include "codecs/jpeg/JpegErrors.h"

namespace vornalis {

namespace {

[[noreturn]] void OnFatalError(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// Level -1 is a warning; higher levels are traces.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    // The count is still 0 only during the first warning, so later warnings never overwrite
    // firstWarning.
    if (info->err->num_warnings == 0) {
        (*info->err->format_message)(info, trap->firstWarning);
    }
    ++info->err->num_warnings;
}

} // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = OnFatalError;
    manager->emit_message = OnMessage;
    return manager;
}

} // namespace vornalis
