#!/usr/bin/env bash
# Takes the README's screenshots (docs/screenshots/*.png) from the running
# program under Xvfb, so that they show the program as it is built now.
#   tools/screenshots.sh [<output folder>]
# VELMORA_BUILD names another configured build folder to use (default
# build/release, configured as scripts/start.sh does when it is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
output=$(realpath -m "${1:-$root/docs/screenshots}")
"$root/scripts/setup.sh"
build="${VELMORA_BUILD:-$root/build/release}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS_BUILD_TESTS=OFF
fi
cmake --build "$build" --target velmora_screenshots
# A fixed screen and style, so that the pictures do not depend on the desktop.
xvfb-run --auto-servernum --server-args="-screen 0 1280x900x24" \
  env QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_SCALE_FACTOR=1 ASAN_OPTIONS=detect_leaks=0 \
  "$build/tools/Screenshots/velmora_screenshots" "$output"
