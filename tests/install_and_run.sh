#!/usr/bin/env bash
# Installs the game one of two ways, runs the installed copy for 60 frames from another working
# folder with a private HOME (no XDG variables), and checks where its files went: the save under
# ~/.local/share/quillbarrow (mode 700), settings.json under ~/.config/quillbarrow, nothing new
# under the installation or in the working folder.
#   install_and_run.sh cmake BUILD_DIR VERSION  cmake --install into an empty prefix
#   install_and_run.sh deb BUILD_DIR VERSION    cpack -G DEB, lintian, then apt-get install of the package
#                                               (as root, when it is not installed already; apt-get remove
#                                               afterwards must leave nothing) or else dpkg-deb -x into a
#                                               scratch root
# Run by ctest under the test's X server.
set -euo pipefail
way=$1
build_dir=$2
version=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qbinstall.XXXXXX")
home=$scratch/home
elsewhere=$scratch/elsewhere
mkdir -p "$home" "$elsewhere"
installed_by_apt=no
how="cmake --install"
cleanup() {
  if [ "$installed_by_apt" = yes ]; then apt-get remove -y -qq quillbarrow > /dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "install_and_run ($way): $*" >&2; exit 1; }

case "$way" in
  cmake)
    prefix=$scratch/prefix
    game=$prefix/bin/quillbarrow
    mkdir -p "$prefix"
    cmake --install "$build_dir" --prefix "$prefix" > "$scratch/install.log" ||
      { cat "$scratch/install.log" >&2; fail "cmake --install into $prefix failed"; }
    watched=("$prefix")
    ;;
  deb)
    cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/package" > "$scratch/cpack.log" ||
      { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
    package=$(echo "$scratch"/package/quillbarrow_*_amd64.deb)
    [ "$(basename "$package")" = "quillbarrow_${version}_amd64.deb" ] ||
      fail "cpack made no quillbarrow_${version}_amd64.deb: $(ls "$scratch/package")"
    # Lintian's errors are what Debian refuses; its warnings are reported, not fatal.
    lintian --no-tag-display-limit "$package" > "$scratch/lintian.txt" 2>&1 || true
    if grep -q '^E:' "$scratch/lintian.txt"; then cat "$scratch/lintian.txt" >&2; fail "lintian found errors"; fi
    if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W quillbarrow > /dev/null 2>&1; then
      apt-get install -y -qq --no-install-recommends "$package" > "$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; fail "apt-get install $package failed"; }
      installed_by_apt=yes
      how="apt-get install, then apt-get remove"
      prefix=/usr
      watched=(/usr/games/quillbarrow /usr/share/quillbarrow)
    else
      dpkg-deb -x "$package" "$scratch/root"
      how="dpkg-deb -x"
      prefix=$scratch/root/usr
      watched=("$scratch/root")
    fi
    game=$prefix/games/quillbarrow
    ;;
  *) fail "unknown way; give cmake or deb" ;;
esac

[ -x "$game" ] || fail "no executable at $game"
for desktop in applications/io.github.quillbarrow.Quillbarrow.desktop metainfo/io.github.quillbarrow.Quillbarrow.metainfo.xml \
  man/man6/quillbarrow.6.gz icons/hicolor/16x16/apps/io.github.quillbarrow.Quillbarrow.png \
  icons/hicolor/256x256/apps/io.github.quillbarrow.Quillbarrow.png doc/quillbarrow/copyright doc/quillbarrow/changelog.gz; do
  [ -f "$prefix/share/$desktop" ] || fail "no $desktop under $prefix/share"
done
for content in waves im fonts sound; do
  [ -e "$prefix/share/quillbarrow/$content" ] || fail "no $content under $prefix/share/quillbarrow"
done

listing() { find "${watched[@]}" -printf '%p %s %T@\n' | sort; }
listing > "$scratch/installed.before"

cd "$elsewhere"
status=0
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUILLBARROW_DATA HOME="$home" ALSOFT_DRIVERS=null \
  "$game" --frames 60 > "$scratch/out.txt" 2> "$scratch/err.txt" || status=$?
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
listing > "$scratch/installed.after"
diff "$scratch/installed.before" "$scratch/installed.after" >&2 || fail "the game changed files under ${watched[*]}"

# --help names the folders in use.
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUILLBARROW_DATA HOME="$home" \
  "$game" --help | grep -qF "$data" || fail "--help does not name $data"
# --version tells the project's version, like the package's name, the metainfo and the man page.
said=$("$game" --version)
[ "$said" = "Quillbarrow $version" ] || fail "--version says \"$said\", not Quillbarrow $version"

if [ "$installed_by_apt" = yes ]; then
  apt-get remove -y -qq quillbarrow > "$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get remove failed"; }
  installed_by_apt=no
  for path in /usr/games/quillbarrow /usr/share/quillbarrow /usr/share/applications/io.github.quillbarrow.Quillbarrow.desktop \
    /usr/share/doc/quillbarrow; do
    [ ! -e "$path" ] || fail "apt-get remove left $path behind"
  done
fi
echo "install_and_run ($way): $how; installed, ran, and kept the player's files under $home"
