#!/bin/bash
# Redraws the window's pictures and the application icon's PNG sizes with
# ImageMagick. The results are committed, so building needs none of this.
# Needs: imagemagick, fonts-urw-base35 (the Z003 calligraphic face).
set -euo pipefail
cd "$(dirname "$0")"

# Title banner, 446 x 46: the title in black brush lettering on transparency.
# Drawn at four times the size: the face thickened with a round and a diagonal
# (chisel) brush, its edges roughened like dry ink, then scaled down.
chisel='7x7: 0,0,0,0,0,0,1 0,0,0,0,0,1,0 0,0,0,0,1,0,0 0,0,0,1,0,0,0 0,0,1,0,0,0,0 0,1,0,0,0,0,0 1,0,0,0,0,0,0'
convert -background none -fill black -font Z003-MediumItalic -pointsize 300 label:'Vornalis' \
    -trim +repage -resize 1560x168 \
    -channel A -morphology Dilate 'Disk:2' -morphology Dilate "$chisel" +channel \
    \( +clone -channel A -spread 4 -blur 0x2 -level 40%,60% +channel \) -delete 0 \
    -gravity center -extent 1784x184 -resize '446x46!' -strip PNG32:title.png

# Illustration, 100 x 141: a right-bound booklet with vertical lines of text,
# two stitches on the spine and a seal, a sheet lying behind it.
convert -size 400x564 xc:none \
    -fill '#00000022' -draw 'roundrectangle 30,22 392,560 8,8' \
    -fill '#e9e4d8' -stroke '#8a8170' -strokewidth 3 -draw 'polygon 40,14 360,30 372,548 28,540' \
    -fill '#fbf8ef' -stroke '#6b6252' -strokewidth 4 -draw 'rectangle 12,4 352,536' \
    -stroke '#b8ae98' -strokewidth 3 -draw 'line 340,4 340,536' \
    -stroke '#7a7a82' -strokewidth 8 -draw 'line 346,120 346,170' -draw 'line 346,370 346,420' \
    -stroke none -fill '#5a5550' \
    -draw 'rectangle 301,60 307,300' -draw 'rectangle 271,60 277,430' -draw 'rectangle 241,60 247,380' \
    -draw 'rectangle 211,60 217,470' -draw 'rectangle 181,60 187,260' -draw 'rectangle 151,60 157,450' \
    -draw 'rectangle 121,60 127,400' -draw 'rectangle 91,60 97,330' \
    -fill '#c0392b' -draw 'rectangle 40,448 84,492' -fill '#fbf8ef' -draw 'rectangle 50,458 74,482' \
    -fill '#c0392b' -draw 'rectangle 56,464 68,476' \
    -resize '100x141!' -strip PNG32:illustration.png

# The icon's PNG sizes, from its SVG.
for size in 16 24 32 48 64 128 256; do
    convert -background none icons/icon.svg -resize "${size}x${size}" -strip "PNG32:icons/icon-${size}.png"
done
