#!/usr/bin/env bash
# Installs, with apt-get, every Debian 12 package the build, the tests and the program need,
# and only those that are missing, so that a second run costs a second.
set -euo pipefail

PACKAGES=(
  # build and test tools
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # GCC's ThreadSanitizer runtime, for the build-tsan tree of scripts/test.sh
  libtsan2
  # libraries the program links
  qtbase5-dev libqt5svg5-dev libqt5opengl5-dev libqscintilla2-qt5-dev
  python3-dev python3-cxx-dev libharfbuzz-dev libfreetype-dev libicu-dev
  zlib1g-dev libminizip-dev libssl-dev libpodofo-dev libtesseract-dev
  libttfautohint-dev libalglib-dev libyaml-cpp-dev libmuparser-dev
  libpolyclipping-dev libwoff-dev libbrotli-dev libpng-dev libexpat1-dev
  librapidxml-dev libtsl-ordered-map-dev libcmark-gfm-dev libimath-dev libsecret-1-dev
  python3-fonttools
  # test oracles
  fonttools opentype-sanitizer freetype2-demos libharfbuzz-bin woff2
  fontforge python3-fontforge lcdf-typetools t1utils librsvg2-bin jq openssl python3-psautohint libpython3.11 otf2bdf afdko-bin
  fontmake python3-glyphslib python3-openstep-plist python3-ufolib2 python3-defcon python3-mutatormath python3-fontmath potrace fondu fonts-texgyre-math python3-icu libeot-dev eot-utils
  # overlap removal peer timed beside ours by tools/overlap_compare.py
  python3-booleanoperations
  ghostscript
  # dense polyline crossings beside fontTools for curve pairs
  python3-numpy
  # the XML the model writes is checked by xmllint
  libxml2-utils
  # fonts the tests read
  fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-noto-cjk
  fonts-cantarell fonts-inter fonts-unifont fonts-urw-base35 fonts-noto-color-emoji fonts-inter-variable
  fonts-texgyre
  # the English data Tesseract reads the cells of optical separation with
  tesseract-ocr-eng
  # GNU time: wall time and peak memory of the whole processes in bench/cjk_compare.sh
  time
  # the comma-decimal locales that the numeric-locale tests switch to
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Readers must not depend on the user's numeric locale; the tests prove it under German and French.
need_gen=0
for l in de_DE fr_FR; do
  if ! locale -a 2>/dev/null | grep -qix "$l.utf8"; then
    if grep -q "^# *$l.UTF-8 UTF-8" /etc/locale.gen; then
      $SUDO sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen; then
      echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen > /dev/null
    fi
    need_gen=1
  fi
done
if [ "$need_gen" -eq 1 ]; then
  $SUDO locale-gen > /dev/null
fi
