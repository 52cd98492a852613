#!/usr/bin/env bash
# orvessa-data import --palette beside ImageMagick's -remap onto the same
# colours: the sample data's two colour maps (game-like ramps, taverne's
# with repeated colours), a photograph (docs/astronaut.jpg, brought to
# 640 x 480 by ImageMagick once, so both read the same file) and a drawing
# (flat shapes, gradients and smooth edges, drawn by ImageMagick). Each
# result's PSNR against that input, by ImageMagick's compare, dithered
# (ours against ImageMagick's Floyd-Steinberg and Riemersma, the better
# one) and not: "FIGURE palette_psnr_CASE dB", "FIGURE remap_psnr_CASE dB",
# CASE as photo_residenz or drawing_taverne_nodither. The real ImageMagick
# by its full name, so nothing earlier on PATH stands in.
#   bench/palette_remap.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "$1")
convert=/usr/bin/convert
compare=/usr/bin/compare
cmake --build "$build" --target orvessa-data >/dev/null
tool=$build/tools/orvessa_data/orvessa-data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$tool" sample data >/dev/null

"$convert" "$root/docs/astronaut.jpg" -resize '640x480^' -gravity center -extent 640x480 -depth 8 PNG24:photo.png
# A drawing as a game's artist might paint one: a graded sky, a sun with a
# soft rim, hills and a house with anti-aliased edges.
"$convert" -size 640x480 gradient:'#3060c0-#f0d8a0' \
  \( -size 640x480 radial-gradient:'#ffe080-none' -geometry -160-140 \) -composite \
  -fill '#3c7a30' -stroke '#1e3d18' -strokewidth 3 -draw 'ellipse 160,520 360,200 0,360' \
  -fill '#5c9a3c' -draw 'ellipse 520,540 340,220 0,360' \
  -fill '#c8b090' -stroke '#503820' -draw 'rectangle 300,250 460,380' \
  -fill '#a03828' -draw 'polygon 285,255 380,170 475,255' \
  -fill '#404858' -stroke none -draw 'rectangle 360,310 400,380' \
  -fill '#f8f0c0' -draw 'rectangle 320,280 350,310' -draw 'rectangle 410,280 440,310' \
  -stroke '#202020' -strokewidth 2 -fill none -draw 'bezier 40,100 120,60 200,140 280,90' \
  -depth 8 PNG24:drawing.png

# ImageMagick's PSNR of the result against the input; an exact result as 99.
psnr() {
  local value
  value=$("$compare" -metric PSNR "$1" "$2" null: 2>&1 || true)
  case $value in inf*|0) echo 99 ;; *) echo "${value%% *}" ;; esac
}

for map in residenz taverne; do
  head -c 768 "data/$map.cma" >"$map.rgb"
  "$convert" -size 256x1 -depth 8 "rgb:$map.rgb" "PNG24:$map-map.png"
  for picture in photo drawing; do
    for dither in yes no; do
      name=${picture}_$map
      options=()
      if [ "$dither" = no ]; then
        name=${name}_nodither
        options=(--no-dither)
      fi
      "$tool" import "${options[@]}" --palette "data/$map.cma" "$picture.png" ours >/dev/null
      "$tool" export ours ours.png >/dev/null
      echo "FIGURE palette_psnr_$name $(psnr "$picture.png" ours.png)"
      if [ "$dither" = yes ]; then
        "$convert" "$picture.png" -dither FloydSteinberg -remap "$map-map.png" PNG24:fs.png
        "$convert" "$picture.png" -dither Riemersma -remap "$map-map.png" PNG24:riemersma.png
        fs=$(psnr "$picture.png" fs.png)
        riemersma=$(psnr "$picture.png" riemersma.png)
        echo "FIGURE remap_psnr_$name $(awk -v a="$fs" -v b="$riemersma" 'BEGIN { print (a > b) ? a : b }')"
      else
        "$convert" "$picture.png" +dither -remap "$map-map.png" PNG24:flat.png
        echo "FIGURE remap_psnr_$name $(psnr "$picture.png" flat.png)"
      fi
    done
  done
done
