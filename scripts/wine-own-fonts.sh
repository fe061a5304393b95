#!/usr/bin/env bash
# Gives a Wine prefix copies of Wine's own fonts (Debian's fonts-wine: Tahoma
# for the dialog texts, Marlett for the title-bar buttons). Wine 8 as Debian
# builds it does not load them from /usr/share/wine/fonts, so a new prefix
# would draw the close button's cross as the letter "r" in another font.
#
#   scripts/wine-own-fonts.sh PREFIX
# Exits 1, copying nothing, when fonts-wine is not installed.
set -euo pipefail
prefix="$1"
source_dir=/usr/share/wine/fonts
if [ ! -f "$source_dir/marlett.ttf" ]; then
  echo "Wine's own fonts are missing ($source_dir/marlett.ttf): install fonts-wine (scripts/install-deps.sh)" >&2
  exit 1
fi
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp -n "$source_dir"/*.ttf "$fonts/"
