#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package the build, the tests and the program need,
# and only those that are missing, so that a second run costs a second.
set -euo pipefail

PACKAGES=(
  # build and test tools
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # libraries the program links
  qtbase5-dev libqt5svg5-dev libqt5opengl5-dev libqscintilla2-qt5-dev
  python3-dev python3-cxx-dev libharfbuzz-dev libfreetype-dev libicu-dev
  zlib1g-dev libminizip-dev libssl-dev libpodofo-dev libtesseract-dev
  libttfautohint-dev libalglib-dev libyaml-cpp-dev libmuparser-dev
  libpolyclipping-dev libwoff-dev libbrotli-dev libpng-dev libexpat1-dev
  librapidxml-dev libtsl-ordered-map-dev libcmark-gfm-dev libimath-dev
  python3-fonttools
  # test oracles
  fonttools opentype-sanitizer freetype2-demos libharfbuzz-bin woff2
  fontforge python3-fontforge lcdf-typetools t1utils librsvg2-bin jq openssl python3-psautohint
  # fonts the tests read
  fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-noto-cjk
  fonts-cantarell fonts-inter fonts-unifont
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
