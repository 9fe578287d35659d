#!/usr/bin/env bash
# Installs the game into an empty prefix, runs the installed copy for 60 frames from another
# working folder with a private HOME (no XDG variables), and checks where its files went: the
# save under ~/.local/share/quillbarrow (mode 700), settings.json under ~/.config/quillbarrow,
# nothing new under the prefix or in the working folder.
# Usage: install_and_run.sh CMAKE BUILD_DIR (run by ctest under the test's X server).
set -euo pipefail
cmake_command=$1
build_dir=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qbinstall.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
home=$scratch/home
elsewhere=$scratch/elsewhere
mkdir -p "$prefix" "$home" "$elsewhere"

fail() { echo "install_and_run: $*" >&2; exit 1; }

"$cmake_command" --install "$build_dir" --prefix "$prefix" > "$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install into $prefix failed"; }
[ -x "$prefix/bin/quillbarrow" ] || fail "no executable at $prefix/bin/quillbarrow"
for desktop in applications/io.github.quillbarrow.Quillbarrow.desktop metainfo/io.github.quillbarrow.Quillbarrow.metainfo.xml \
  man/man6/quillbarrow.6 icons/hicolor/16x16/apps/io.github.quillbarrow.Quillbarrow.png \
  icons/hicolor/256x256/apps/io.github.quillbarrow.Quillbarrow.png; do
  [ -f "$prefix/share/$desktop" ] || fail "no $desktop under $prefix/share"
done
for content in waves im fonts sound; do
  [ -e "$prefix/share/quillbarrow/$content" ] || fail "no $content under $prefix/share/quillbarrow"
done

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
listing "$prefix" > "$scratch/prefix.before"

cd "$elsewhere"
status=0
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUILLBARROW_DATA HOME="$home" ALSOFT_DRIVERS=null \
  "$prefix/bin/quillbarrow" --frames 60 > "$scratch/out.txt" 2> "$scratch/err.txt" || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/err.txt" >&2; fail "the installed game exited with status $status"; }
# The graphics library's notices about a virtual X server's context are no fault; any other line is
# (a missing picture, font or sound names itself there).
unexpected=$(grep -v -e '^Warning: The created OpenGL context' -e '^Requested: version' -e '^Created: version' \
  -e '^Setting vertical sync not supported$' -e '^$' "$scratch/err.txt" || true)
[ -z "$unexpected" ] || fail "the installed game wrote to the error stream: $unexpected"

data=$home/.local/share/quillbarrow
config=$home/.config/quillbarrow
[ -f "$data/data" ] || fail "no save file at $data/data"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data has mode $(stat -c %a "$data"), not 700"
[ -f "$config/settings.json" ] || fail "no settings.json in $config"
[ "$(stat -c %a "$config")" = 700 ] || fail "$config has mode $(stat -c %a "$config"), not 700"
[ ! -e "$data/settings.json" ] || fail "settings.json was written beside the save in $data"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into its working folder: $(ls -A "$elsewhere")"
listing "$prefix" > "$scratch/prefix.after"
diff "$scratch/prefix.before" "$scratch/prefix.after" >&2 || fail "the game changed files under $prefix"

# --help names the folders in use.
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUILLBARROW_DATA HOME="$home" \
  "$prefix/bin/quillbarrow" --help | grep -qF "$data" || fail "--help does not name $data"
echo "install_and_run: installed, ran, and kept the player's files under $home"
