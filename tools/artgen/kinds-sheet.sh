#!/usr/bin/env bash
# Draws one frame of every kind in the world (hero, creatures, boss, shots, pick-ups, hazards,
# sky) at 3x on the night sky, in colour and in grey levels: every kind should be told apart by
# its shape and shade alone.
# usage: tools/artgen/kinds-sheet.sh [ARTGEN] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
artgen=${1:-$here/build/tools/artgen/artgen}
out=${2:-/tmp}
kinds=char_idle,char_spin,acon_walk,scrub_idle,bulb_walk,peash_idle,polyle_idle,polyle_fly,plume_float
kinds+=,temper_spin,headcase_big_idle,headcase_big_open_idle,headcase_idle,snare_sprout,dolly_fall
kinds+=,spearhead_idle,vine_b,vine_blob,seed_spin,pac_spawn,gall_float,pip_spin,spine_spin,hkit_spin
kinds+=,fume_a,drill_wave,shield/idle,shield/spike_idle,cloud_big,cloud_med,moon
for look in colour gray; do
    flag=()
    [ "$look" = gray ] && flag=(--gray)
    "$artgen" --palette "$here/content/art/palette.txt" --contact-sheet "$out/kinds-$look.png" --kinds \
        "${flag[@]}" --only "$kinds" "$here"/content/art/*.art
    echo "$out/kinds-$look.png"
done
