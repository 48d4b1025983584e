#!/usr/bin/env bash
# Builds the program (optimised, no sanitizers) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS_BUILD_TESTS=OFF
cmake --build "$build" --target velmora
exec "$build/source/velmora" "$@"
