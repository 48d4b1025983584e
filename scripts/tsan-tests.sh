#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer and runs those whose names match the
# given ctest regular expression ("<program>/<suite>"). Without one it runs the
# suites that start threads (those marked THREADED in their program's
# CMakeLists.txt, the label "threaded"), building each program from just the
# sources that define them (the target threaded_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
"$root/scripts/setup.sh"
source "$root/scripts/build-flags.sh"
build="$root/build/tsan"
if [[ $# -eq 0 ]]; then
  threaded_only=ON target=(--target threaded_tests)
else
  threaded_only=OFF target=()
fi
cmake -S "$root" -B "$build" -G Ninja -DKS_SANITIZE=thread "${ks_sanitizer_build[@]}" \
  -DKS_TESTS_THREADED_ONLY=$threaded_only
cmake --build "$build" "${target[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
cd "$build"
if [[ $# -eq 0 ]]; then
  select=(-L threaded)
else
  select=(-R "$1")
fi
ctest --output-on-failure --timeout 600 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "${select[@]}"
