#!/bin/sh
# Writes the package's copyright file: our stanzas (TEMPLATE, already configured), the fonts'
# copyright lines from their Debian packages, then the full text of every licence named.
# Usage: debian-copyright.sh TEMPLATE CODE_LICENCE CONTENT_LICENCE UI_FONT_COPYRIGHT HUD_FONT_COPYRIGHT OUT
set -eu
template=$1 code_licence=$2 content_licence=$3 ui_font=$4 hud_font=$5 out=$6

# The named field of the first paragraph, continuation lines included.
field() {
  awk -v name="$2:" '
    found && /^[ \t]/ { print; next }
    found { exit }
    index($0, name) == 1 { print; found = 1 }' "$1"
}
# The first paragraph's "License: NAME" line alone.
licence_name() { field "$1" License | head -n 1; }
# The "License: NAME" line with its text, from the first paragraph that carries the text.
licence_text() {
  awk -v name="License: $2" '
    grab && /^ / { print; next }
    grab { exit }
    $0 == name { held = $0; next }
    held != "" && /^ / { print held; print; grab = 1; next }
    { held = "" }' "$1"
}
# A plain text file as the body of a "License:" field: one space in front, "." for empty lines.
as_field_body() { sed -e 's/^$/./' -e 's/^/ /'; }

{
  cat "$template"
  field "$ui_font" Copyright
  licence_name "$ui_font"
  echo
  echo "Files: usr/share/quillbarrow/fonts/Score.ttf"
  echo "       usr/share/quillbarrow/fonts/Combo.ttf"
  field "$hud_font" Copyright
  licence_name "$hud_font"
  echo
  echo "License: Expat"
  # The MIT text without its title and copyright line, which the stanza above carries.
  tail -n +5 "$code_licence" | as_field_body
  echo
  echo "License: CC-BY-SA-4.0"
  as_field_body < "$content_licence"
  echo
  licence_text "$ui_font" "$(licence_name "$ui_font" | sed 's/^License: //')"
  echo
  licence_text "$hud_font" "$(licence_name "$hud_font" | sed 's/^License: //')"
} > "$out.tmp"
mv "$out.tmp" "$out"
