#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and the desktop files, moves
# the prefix away and runs the installed program from it with the build and source folders
# hidden, and reads the manual pages.
# Usage: install_layout.sh <build dir> <source dir>
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null

for f in bin/varnek bin/varnek-install share/varnek/varnek.hlp share/varnek/smallhlp.hlp \
         share/applications/varnek.desktop share/mime/packages/varnek.xml \
         share/metainfo/varnek.metainfo.xml share/man/man1/varnek.1 share/man/man1/varnek-install.1 \
         share/icons/hicolor/48x48/apps/varnek.png share/icons/hicolor/128x128/apps/varnek.png \
         share/icons/hicolor/256x256/apps/varnek.png share/icons/hicolor/scalable/apps/varnek.svg; do
  [ -f "$work/prefix/$f" ] || fail "$f not installed"
done
[ -x "$work/prefix/bin/varnek" ] || fail "bin/varnek is not executable"
for size in 48 128 256; do
  file "$work/prefix/share/icons/hicolor/${size}x${size}/apps/varnek.png" | grep -q "$size x $size" ||
    fail "the ${size} px icon is not ${size}x${size}"
done

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$work/prefix/share/applications/varnek.desktop" 2>&1) || fail "desktop file: $out"
  [ -z "$out" ] || fail "desktop file: $out"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/prefix/share/metainfo/varnek.metainfo.xml" >/dev/null ||
    fail "metainfo: $(appstreamcli validate --no-net "$work/prefix/share/metainfo/varnek.metainfo.xml")"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$work/prefix/share/mime/packages/varnek.xml" || fail "MIME package is not XML"
fi

# The manual pages render without warnings.
for page in varnek varnek-install; do
  text=$(MANWIDTH=80 man -l "$work/prefix/share/man/man1/$page.1" 2>"$work/man.err") || fail "man $page"
  [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
  echo "$text" | grep -q "SYNOPSIS" || fail "man $page has no synopsis"
done
man -l "$work/prefix/share/man/man1/varnek.1" | grep -q -- "--batch" || fail "man varnek lacks --batch"
# The page names no help folder of the prefix the build was configured for: the package
# and this install put it elsewhere (the package's own folder may be given as an example).
for named in $(MANWIDTH=200 man -l "$work/prefix/share/man/man1/varnek.1" | grep -oE '/[^ ,]*share/varnek' || true); do
  [[ $named == "$work/prefix/"* || $named == /usr/share/varnek ]] || fail "man varnek names $named"
done

# A moved prefix still works: nothing points back into the build.
mv "$work/prefix" "$work/moved"
mkdir "$work/run"
sox -n -r 8000 -c 1 -b 16 "$work/run/in.wav" synth 0.1 sine 440
cat >"$work/run/conv.cmd" <<'REXX'
/* Save whatever was loaded as AU, then bring the windows (and their help) up. */
call file 'SAVEPATH', '.'
say file('SAVE', 'out.au', 'FORMAT', 'AU')
'DISPLAY EDITOR YES'
REXX
run_installed() {
  cd "$work/run" && env -i PATH="$work/moved/bin:/usr/bin:/bin" HOME="$work/run" \
    XDG_CONFIG_HOME="$work/run/config" QT_QPA_PLATFORM=offscreen "$@"
}
hide=()
# Where the user namespace is allowed, the build and source folders are covered by empty
# ones for the run.
if unshare --user --map-root-user --mount true 2>/dev/null; then
  hide=(unshare --user --map-root-user --mount sh -c
        'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"'
        hide "$(cd "$build" && pwd)" "$(cd "$src" && pwd)")
fi
version=$(run_installed "${hide[@]}" varnek --version) || fail "varnek --version"
[[ $version == Varnek\ * ]] || fail "--version printed '$version'"
run_installed "${hide[@]}" varnek --batch in.wav conv.cmd >"$work/out.txt" 2>"$work/err.txt" ||
  fail "batch conversion: $(cat "$work/out.txt" "$work/err.txt")"
[ -s "$work/run/out.au" ] || fail "no out.au"
[ "$(soxi -s "$work/run/out.au")" = 800 ] && [ "$(soxi -r "$work/run/out.au")" = 8000 ] ||
  fail "out.au does not hold the sample: $(soxi "$work/run/out.au")"
if grep -q "Help Creation Error" "$work/err.txt"; then fail "the installed help was not found"; fi
echo "install layout ok (${hide[*]:+build and source hidden})"
