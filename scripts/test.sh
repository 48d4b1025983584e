#!/usr/bin/env bash
# Runs the threaded tests under ThreadSanitizer, then builds every test with
# AddressSanitizer and UndefinedBehaviorSanitizer (with the float-to-integer
# overflow check, which GCC leaves out of "undefined") and runs them all.
# With arguments (ctest options such as -R Blob) only the second run happens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
if [[ $# -eq 0 ]]; then
  "$root/scripts/tsan-tests.sh"
fi
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_SANITIZE=address,undefined,float-cast-overflow
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 300 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
