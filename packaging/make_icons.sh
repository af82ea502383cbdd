#!/usr/bin/env bash
# Makes the desktop icon's PNG sizes from the game's SVG icon (needs rsvg-convert, Debian's
# librsvg2-bin). Run it again after changing assets/Art/App/DoodleFix.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" assets/Art/App/DoodleFix.svg -o "packaging/icons/doodlefix-$size.png"
done
