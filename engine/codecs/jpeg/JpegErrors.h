#pragma once

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without declaring it

#include <jpeglib.h>

namespace vornalis {

// libjpeg's error manager for a caller that guards its calls into the library
// with setjmp(trap.jump). A fatal error must not return to the library, and no
// C++ exception may unwind through its C frames, so the error keeps libjpeg's
// message and jumps back to the guard. Warnings (corrupt or truncated data the
// decoder fills in) are counted in the manager's num_warnings, the first one's
// message kept; traces are dropped. Plain data: a longjmp must not skip a
// destructor.
struct JpegErrorTrap {
    jpeg_error_mgr manager{}; // first, so that libjpeg's err pointer leads back to the trap
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    char firstWarning[JMSG_LENGTH_MAX] = {};
};

// Sets up the trap and returns the manager to put in a libjpeg structure's err.
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap);

} // namespace vornalis
