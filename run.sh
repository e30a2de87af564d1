#!/bin/bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
# A user's build: a warning of a newer compiler must not stop it.
"$ROOT/tools/setup.sh" plain -DVORNALIS_WERROR=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)."
    echo "Start the window on a desktop session, or under a virtual X server:"
    echo "    xvfb-run -a $ROOT/build/Vornalis"
    echo "The command-line front end needs no display:"
    echo "    $ROOT/build/batch/vornalis-batch --help"
    exit 0
fi
exec "$ROOT/build/Vornalis" "$@"
