#!/usr/bin/env bash
# Builds and runs every test, in three build trees:
#  1. build/release-all: the program, the benchmarks and the tools optimised as
#     the program ships, so a fault only that configuration shows (a template
#     the optimiser leaves undefined) fails here. The tests are built in the
#     sanitizer trees, where they run: compiled here too they took the largest
#     share of this tree's time, for nothing that runs;
#  2. build/tsan: the suites that start threads (marked THREADED), run under
#     ThreadSanitizer;
#  3. build/test: every test with AddressSanitizer and UndefinedBehaviorSanitizer
#     (with the float-to-integer overflow check, which GCC leaves out of
#     "undefined"); its memory-shortage tests and the save under a preloaded
#     allocator run the release tree's unsanitized CefReadChild,
#     cef_upload_child and save_child.
# With arguments (ctest options such as -R Blob) only the third run happens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
"$root/scripts/setup.sh"
source "$root/scripts/build-flags.sh"
if [[ $# -eq 0 ]]; then
  release="$root/build/release-all"
  cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKS_BUILD_TESTS=OFF -DKS_BUILD_BENCH=ON -DKS_SANITIZE=
  cmake --build "$release"
  "$root/scripts/tsan-tests.sh"
fi
build="$root/build/test"
child=()
if [[ $# -eq 0 ]]; then
  child=(-DKS_CEF_READ_CHILD="$release/bench/CefReadChild"
    -DKS_CEF_UPLOAD_CHILD="$release/bench/children/cef_upload_child"
    -DKS_SAVE_CHILD="$release/bench/children/save_child")
fi
cmake -S "$root" -B "$build" -G Ninja -DKS_SANITIZE=address,undefined,float-cast-overflow \
  "${ks_sanitizer_build[@]}" "${child[@]}"
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 300 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
