#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer and runs those whose names match the
# given ctest regular expression. Without one it builds only the programs with
# cases named *Thread* (the target threaded_tests) and runs those cases.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
source "$root/scripts/build-flags.sh"
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DKS_SANITIZE=thread "${ks_sanitizer_build[@]}"
if [[ $# -eq 0 ]]; then
  cmake --build "$build" --target threaded_tests
else
  cmake --build "$build"
fi
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
cd "$build"
ctest --output-on-failure --timeout 600 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" -R "${1:-Thread}"
