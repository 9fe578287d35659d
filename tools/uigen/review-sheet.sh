#!/usr/bin/env bash
# Composes every interface picture and the first frame of each HUD and combo animation of a
# built game folder into one enlarged review sheet on the night-sky colour (needs ImageMagick).
# usage: tools/uigen/review-sheet.sh [GAME_DIR] [OUT.png]
set -euo pipefail
game=${1:-build/game}
out=${2:-/tmp/ui-review.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
add() {  # picture, frame count
    local frames=$2 w
    w=$(identify -format %w "$1")
    i=$((i + 1))
    convert "$1" -crop "$((w / frames))x+0+0" +repage -background '#181838' -flatten "$work/$(printf %04d $i).png"
}
while read -r f; do add "$f" 1; done < <(find "$game/im/menu" -name '*.png' | sort)
set_dir="$game/im/game/quillbarrow"
while read -r f; do
    stem=${f%.png}
    [ "${stem: -2:1}" = "_" ] && stem=${stem:0:-2}
    add "$f" "$(grep -vc noloop "$stem.txt")"
done < <(find "$set_dir/hud" "$set_dir/fx" -name '*.png' \( -path '*hud*' -o -name 'combo_*' \) | sort)
montage -background black -geometry +2+2 -tile 10x "$work"/*.png "$work/sheet.png"
convert "$work/sheet.png" -scale 300% "$out"
echo "$out"
