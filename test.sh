#!/bin/bash
# Installs what is missing, builds, and runs the whole test suite: first built
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (any
# report fails its test), then each fuzz target for a minute, then as built in
# build/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"

run_tests() {
    (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
}

"$ROOT/tools/setup.sh" sanitize
run_tests "$ROOT/build-sanitize"
"$ROOT/tools/fuzz.sh" all 60
"$ROOT/tools/setup.sh" plain
run_tests "$ROOT/build"
