#!/usr/bin/env bash
# Installs the Debian packages Varnek needs to build, run and test.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libregina3-dev regina-rexx
  libasound2-dev
  libsndfile1 libmp3lame0 libmpg123-0
)
for group in "$@"; do
  case "$group" in
    --test)
      packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
                 libtsan2 sox libsox-fmt-all ffmpeg xvfb xauth
                 desktop-file-utils appstream libxml2-utils man-db file dpkg-dev) ;;
    --fuzz)  # scripts/fuzz: libFuzzer needs clang and its runtime
      packages+=(clang libclang-rt-14-dev sox) ;;
    --package)
      packages+=(dpkg-dev file) ;;
    --screenshots)
      packages+=(sox xvfb xauth openbox xdotool x11-utils imagemagick) ;;
    --probe)  # the window-thread probe (winprobe) that measures stalls during edits
      packages+=(sox xvfb xauth openbox libx11-dev libxtst-dev libxdamage-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
