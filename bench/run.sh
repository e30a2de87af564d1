#!/usr/bin/env bash
# Times whole vornalis-batch runs over a booklet of 16 A4 pages at 300 dpi
# (2480 x 3508, scan-like, fixed seed) given as colour PNG, JPEG and greyscale
# PNG, into each output format; then each booklet into PNG with one worker and
# with two; then into JPG and BMP with and without the booklet PDF; then into
# PNG and JPG on A4 sheets; then how one spread's work takes the cores. Prints
# five tables; asserts nothing.
#
#   bench/run.sh [BATCH_EXE]     (default: build/batch/vornalis-batch)
#
# Needs g++ and libpng-dev (for the page generator), cjpeg (libjpeg-turbo-progs)
# and /usr/bin/time (time). BENCH_DIR keeps the pages and spreads in a folder of
# your choice, and pages already made there are used again; otherwise a
# temporary folder is used and removed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
batch=${1:-$here/../build/batch/vornalis-batch}
pages=16 width=2480 height=3508 seed=1101

for tool in g++ cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
[ -x "$batch" ] || { echo "bench: no $batch; build first (cmake --build build)" >&2; exit 1; }

if [ -n "${BENCH_DIR:-}" ]; then
    work=$BENCH_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/vornalis-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

g++ -O2 -std=c++20 "$here/MakeBooklet.cpp" -lpng -o "$work/make-booklet"

# A set of pages made before (as many files as pages) is used again.
make_set() { # name kind extension [pages width height]
    local count=${4:-$pages} across=${5:-$width} down=${6:-$height}
    if [ "$(find "$work/$1" -name "*.$3" 2>/dev/null | wc -l)" -eq "$count" ]; then
        return 1
    fi
    rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
    echo "making $count pages of $across x $down in $work/$1 ..." >&2
    "$work/make-booklet" "$work/$1" "$2" "$count" "$across" "$down" "$seed"
}
make_set png rgb-png png || true
make_set grey grey-png png || true
if make_set jpg ppm jpg; then
    for ppm in "$work"/jpg/*.ppm; do
        cjpeg -quality 90 -outfile "${ppm%.ppm}.jpg" "$ppm"
        rm "$ppm"
    done
fi

spreads=$((pages / 2))

# One timed run: sets wall (seconds), rss (MB), size (MB of spreads) and status.
# With address_limit set (kilobytes), the run has no more address space.
time_run() { # set format jobs...
    local set=$1 format=$2
    shift 2
    local out=$work/out-$set-$format
    rm -rf "$out" && mkdir -p "$out"
    status=ok
    (ulimit -v "${address_limit:-unlimited}" && exec /usr/bin/time -v -o "$work/time.txt" "$batch" "$@" \
        --format "$format" "$work/$set" "$out") >/dev/null 2>"$work/err.txt" ||
        status="exit $? ($(tail -n 1 "$work/err.txt"))"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
               n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$work/time.txt")
    size=$(du -sk "$out" | awk '{ print $1 / 1024 }')
    rm -rf "$out"
}
per_spread() { # seconds
    awk -v w="$1" -v n="$spreads" 'BEGIN { print w * 1000 / n }'
}

printf '%-10s %-6s %8s %12s %10s %10s %s\n' pages output "wall s" "ms/spread" "peak MB" "out MB" status
for set in png jpg grey; do
    for format in PNG JPG BMP; do
        time_run "$set" "$format"
        printf '%-10s %-6s %8.2f %12.0f %10.0f %10.1f %s\n' "$set" "$format" "$wall" "$(per_spread "$wall")" \
            "$rss" "$size" "$status"
    done
done

# Workers: the same booklet into PNG with --jobs 1 and --jobs 2 (memory and
# cores permitting); the ratio is the time of one worker over that of two.
echo
printf '%-10s %-6s %14s %14s %7s %12s %12s %s\n' pages output "ms/spread j1" "ms/spread j2" ratio \
    "peak MB j1" "peak MB j2" status
for set in png jpg grey; do
    time_run "$set" PNG --jobs 1
    wall1=$wall rss1=$rss status1=$status
    time_run "$set" PNG --jobs 2
    printf '%-10s %-6s %14.0f %14.0f %7.2f %12.0f %12.0f %s\n' "$set" PNG "$(per_spread "$wall1")" \
        "$(per_spread "$wall")" "$(awk -v a="$wall1" -v b="$wall" 'BEGIN { print a / b }')" "$rss1" "$rss" \
        "$status1 / $status"
done

# The booklet PDF: the same runs into JPG and BMP with --pdf, against the
# plain runs above; a JPEG spread goes in as it is, a BMP spread is compressed.
echo
printf '%-10s %-6s %14s %14s %10s %s\n' pages output "wall s, plain" "wall s, --pdf" "PDF MB" status
for set in png jpg; do
    for format in JPG BMP; do
        time_run "$set" "$format"
        plain=$wall
        rm -f "$work/booklet.pdf"
        time_run "$set" "$format" --pdf "$work/booklet.pdf"
        pdf_size=$(du -k "$work/booklet.pdf" 2>/dev/null | awk '{ print $1 / 1024 }')
        printf '%-10s %-6s %14.2f %14.2f %10.1f %s\n' "$set" "$format" "$plain" "$wall" "${pdf_size:-0}" "$status"
    done
done

# Sheets of paper: each booklet into PNG and JPG on A4 sheets (--paper=A4, a
# shrink to 70.7 % resampled with a Mitchell filter) against the plain runs.
echo
printf '%-10s %-6s %16s %16s %14s %14s %s\n' pages output "ms/spread plain" "ms/spread A4" "peak MB plain" \
    "peak MB A4" status
for set in png jpg; do
    for format in PNG JPG; do
        time_run "$set" "$format"
        plain=$wall plain_rss=$rss
        time_run "$set" "$format" --paper=A4
        printf '%-10s %-6s %16.0f %16.0f %14.0f %14.0f %s\n' "$set" "$format" "$(per_spread "$plain")" \
            "$(per_spread "$wall")" "$plain_rss" "$rss" "$status"
    done
done

# One spread's cores: a booklet of four A4 pages (two spreads) into PNG with one
# worker and by default, the 16 pages into PNG and JPG with 1, 2, 4 and 8
# workers, and with BENCH_LARGE=1 four A3 pages at 1200 dpi under a 4 GB
# address space (minutes: the pages alone are 840 MB each).
make_set png4 rgb-png png 4 || true
echo
printf '%-12s %-6s %-10s %8s %10s %s\n' pages output workers "wall s" "peak MB" status
for jobs in 1 default; do
    time_run png4 PNG $([ "$jobs" = default ] || echo --jobs "$jobs")
    printf '%-12s %-6s %-10s %8.2f %10.0f %s\n' "4 A4" PNG "$jobs" "$wall" "$rss" "$status"
done
for format in PNG JPG; do
    for jobs in 1 2 4 8; do
        time_run png "$format" --jobs "$jobs"
        printf '%-12s %-6s %-10s %8.2f %10.0f %s\n' "16 A4" "$format" "$jobs" "$wall" "$rss" "$status"
    done
done
if [ "${BENCH_LARGE:-}" = 1 ]; then
    make_set a3 rgb-png png 4 14031 19843 || true
    address_limit=4000000 time_run a3 PNG
    printf '%-12s %-6s %-10s %8.2f %10.0f %s\n' "4 A3/1200" PNG "ulimit 4G" "$wall" "$rss" "$status"
fi
