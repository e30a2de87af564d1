#!/bin/bash
# Remakes the pictures that the README and the AppStream metadata show: an
# eight-page booklet drawn with ImageMagick, its first spread as joined by the
# built vornalis-batch, the labelled preview and a spread of a dummy booklet,
# and the built window under a virtual X server with
# that booklet's folders filled in, then its print settings window with the
# preview of the booklet's sheets. The results are committed, so building
# needs none of this.
# Needs: a build in ../build, imagemagick, xvfb, xdotool, xclip.
set -euo pipefail
cd "$(dirname "$0")"
BUILD="$(cd ../build && pwd)"
OUT="$PWD/screenshots"
# The folder texts show in the window, so the booklet gets a short fixed path.
BOOKLET=/tmp/booklet
mkdir "$BOOKLET" || { echo "$BOOKLET is in the way; move it elsewhere first" >&2; exit 1; }
trap 'rm -rf "$BOOKLET"' EXIT
mkdir -p "$OUT" "$BOOKLET/pages" "$BOOKLET/spreads" "$BOOKLET/dummy"

# Pages 1 to 8: a pale sheet of its own hue with its number in the middle.
for n in 1 2 3 4 5 6 7 8; do
    hue=$(((n - 1) * 40))
    convert -size 160x226 "xc:hsl($hue,60%,88%)" -fill "hsl($hue,55%,35%)" -font DejaVu-Sans-Bold \
        -pointsize 96 -gravity center -annotate +0+0 "$n" -stroke "hsl($hue,55%,35%)" -strokewidth 2 \
        -fill none -draw 'rectangle 6,6 153,219' -strip "PNG24:$BOOKLET/pages/page0$n.png"
done

"$BUILD/batch/vornalis-batch" --quiet --gutter=12 "$BOOKLET/pages" "$BOOKLET/spreads" >/dev/null
cp "$BOOKLET/spreads/1a.png" "$OUT/spread-1a.png"

# Seven files whose fourth is a double-page image (a sea under a sun across
# both pages, its reading pages 4 at the right and 5 at the left), split: the
# preview sheet shows it whole again on the centre sheet's inside.
mkdir -p "$BOOKLET/wide" "$BOOKLET/wide-spreads"
for n in 1 2 3 5 6 7; do
    reading=$((n < 4 ? n : n + 1))
    hue=$(((reading - 1) * 40))
    convert -size 160x226 "xc:hsl($hue,60%,88%)" -fill "hsl($hue,55%,35%)" -font DejaVu-Sans-Bold \
        -pointsize 96 -gravity center -annotate +0+0 "$reading" -strip "PNG24:$BOOKLET/wide/page0$n.png"
done
convert -size 320x226 gradient:'#9fd3f0-#2a6f9e' -fill '#f6c945' -draw 'circle 160,100 160,60' \
    -fill '#1d4f73' -draw 'rectangle 0,150 319,225' -fill white -font DejaVu-Sans-Bold -pointsize 28 \
    -annotate +20+205 5 -annotate +282+205 4 -strip "PNG24:$BOOKLET/wide/page04.png"
"$BUILD/batch/vornalis-batch" --quiet --split-wide --preview="$OUT/double-page.png" "$BOOKLET/wide" \
    "$BOOKLET/wide-spreads" >/dev/null

# An eight-page dummy booklet at 100 dpi: its labelled preview and its spread 2a.
"$BUILD/batch/vornalis-batch" --quiet --dummy=8 --dpi=100 --preview="$OUT/preview-labelled.png" \
    "$BOOKLET/dummy" >/dev/null
cp "$BOOKLET/dummy/2a.png" "$OUT/dummy-spread-2a.png"

# The window on a bare X server (no frame), made taller so that both lists
# show, with the folders pasted in: typing them would rebuild the page list
# for every partial path.
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
export DISPLAY="$display"
sleep 1
"$BUILD/Vornalis" &
window_program=$!
trap 'kill "$window_program" "$xvfb" 2>/dev/null || true; rm -rf "$BOOKLET"' EXIT
# The window places and sizes itself once it is shown, which on a loaded machine
# may come after the size asked for here: ask until it holds.
place_window() {
    local tries
    for tries in $(seq 20); do
        xdotool windowmove "$1" 0 0 windowsize "$1" "$2" "$3"
        sleep 1
        if xdotool getwindowgeometry "$1" | grep -q "Geometry: $2x$3\$"; then
            return 0
        fi
    done
    echo "the window does not take the size $2 x $3" >&2
    return 1
}
window=$(xdotool search --sync --onlyvisible --name '^Vornalis$' | head -n 1)
place_window "$window" 550 660
paste_into_field() {
    printf '%s' "$2" | xclip -selection clipboard -i
    xdotool mousemove --window "$window" 200 "$1" click 1
    sleep 0.3
    xdotool key --window "$window" ctrl+v
    sleep 0.5
}
paste_into_field 93 "$BOOKLET/pages"
paste_into_field 143 "$BOOKLET/spreads"
xdotool key --window "$window" Tab mousemove 1000 760
sleep 1
import -window "$window" -strip "PNG24:$OUT/main-window.png"

# The print settings window, opened with its button (at the left, 61 pixels
# above the bottom of the window), once its preview has every sheet.
xdotool mousemove --window "$window" 80 611 click 1
settings=$(xdotool search --sync --onlyvisible --name '^印刷の設定$' | head -n 1)
place_window "$settings" 1000 680
sleep 2
xdotool mousemove 1020 760
sleep 1
import -window "$settings" -strip "PNG24:$OUT/print-settings.png"
