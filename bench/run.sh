#!/usr/bin/env bash
# Times whole vornalis-batch runs over a booklet of 16 A4 pages at 300 dpi
# (2480 x 3508, scan-like, fixed seed) given as colour PNG, JPEG and greyscale
# PNG, into each output format. Prints one table; asserts nothing.
#
#   bench/run.sh [BATCH_EXE]     (default: build/batch/vornalis-batch)
#
# Needs g++ and libpng-dev (for the page generator), cjpeg (libjpeg-turbo-progs)
# and /usr/bin/time (time). BENCH_DIR keeps the pages and spreads in a folder of
# your choice; otherwise a temporary folder is used and removed.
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

make_set() { # name kind
    rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
    "$work/make-booklet" "$work/$1" "$2" "$pages" "$width" "$height" "$seed"
}
echo "making $pages pages of $width x $height in $work ..." >&2
make_set png rgb-png
make_set grey grey-png
make_set jpg ppm
for ppm in "$work"/jpg/*.ppm; do
    cjpeg -quality 90 -outfile "${ppm%.ppm}.jpg" "$ppm"
    rm "$ppm"
done

spreads=$((pages / 2))
printf '%-10s %-6s %8s %12s %10s %10s %s\n' pages output "wall s" "ms/spread" "peak MB" "out MB" status
for set in png jpg grey; do
    for format in PNG JPG BMP; do
        out=$work/out-$set-$format
        rm -rf "$out" && mkdir -p "$out"
        status=ok
        /usr/bin/time -v -o "$work/time.txt" "$batch" --format "$format" "$work/$set" "$out" \
            >/dev/null 2>"$work/err.txt" || status="exit $? ($(tail -n 1 "$work/err.txt"))"
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
                   n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time.txt")
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        size=$(du -sk "$out" | awk '{ print $1 }')
        printf '%-10s %-6s %8.2f %12.0f %10.0f %10.1f %s\n' "$set" "$format" "$wall" \
            "$(awk -v w="$wall" -v n="$spreads" 'BEGIN { print w * 1000 / n }')" \
            "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$size" 'BEGIN { print k / 1024 }')" \
            "$status"
        rm -rf "$out"
    done
done
