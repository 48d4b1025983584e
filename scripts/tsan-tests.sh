#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer and runs those whose names match the
# given ctest regular expression (default: every test named *Thread*).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS_SANITIZE=thread
cmake --build "$build"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
cd "$build"
ctest --output-on-failure --timeout 600 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" -R "${1:-Thread}"
