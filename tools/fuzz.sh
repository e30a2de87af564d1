#!/bin/bash
# Builds the fuzz targets with clang in build-fuzz/ and runs one of them (or
# all in turn) for the given number of seconds each:
#
#     tools/fuzz.sh png|jpeg|bmp|deflate|road|all SECONDS
#
# Seeds come from the test fixtures, the engine's encoders and the small files
# of ../shared/corpus when it is there. What a target finds goes to
# build-fuzz/findings/TARGET/; the inputs it grew are kept in
# build-fuzz/corpus/TARGET/ for the next run. The last line counts the runs
# that found nothing (passed) and those that found something (failed).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build-fuzz"
TARGETS=(png jpeg bmp deflate road)

usage() {
    echo "usage: $0 png|jpeg|bmp|deflate|road|all SECONDS" >&2
    exit 2
}

[ $# -eq 2 ] || usage
[[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
if [ "$1" = all ]; then
    chosen=("${TARGETS[@]}")
elif [[ " ${TARGETS[*]} " == *" $1 "* ]]; then
    chosen=("$1")
else
    usage
fi
seconds="$2"

build() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        (cd "$ROOT" && cmake --preset fuzz >/dev/null)
    fi
    local targets=(--target fuzz_seeds)
    for target in "${chosen[@]}"; do
        targets+=(--target "fuzz_$target")
    done
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

make_seeds() {
    local corpus=()
    if [ -d "$ROOT/../shared/corpus" ]; then
        corpus=("$ROOT/../shared/corpus")
    fi
    rm -rf "$BUILD_DIR/seeds"
    "$BUILD_DIR/fuzz/fuzz_seeds" "$BUILD_DIR/seeds" "${corpus[@]}"
    cat "$ROOT"/fuzz/{png,jpeg,bmp}.dict >"$BUILD_DIR/road.dict"
}

# The dictionary option of a target; the deflate target's streams are any bytes.
dictionary() {
    case "$1" in
    road) echo "-dict=$BUILD_DIR/road.dict" ;;
    deflate) ;;
    *) echo "-dict=$ROOT/fuzz/$1.dict" ;;
    esac
}

# Runs one target; its status says whether it found something.
run_target() {
    local target="$1"
    local corpus="$BUILD_DIR/corpus/$target"
    local findings="$BUILD_DIR/findings/$target"
    local log="$BUILD_DIR/fuzz-$target.log"
    mkdir -p "$corpus" "$findings"
    echo "== fuzz_$target for $seconds s (log: $log)"
    local status=0
    UBSAN_OPTIONS=print_stacktrace=1 "$BUILD_DIR/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 \
        -rss_limit_mb=2048 -print_final_stats=1 $(dictionary "$target") \
        -artifact_prefix="$findings/" "$corpus" "$BUILD_DIR/seeds/$target" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+.*(DONE|pulse|NEW)' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
    if [ "$status" -ne 0 ]; then
        grep -E 'ERROR|fuzz check failed|SUMMARY|Test unit written' "$log" || tail -n 20 "$log"
    fi
    return "$status"
}

build
make_seeds
passed=0
failed=0
for target in "${chosen[@]}"; do
    if run_target "$target"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
