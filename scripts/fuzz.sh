#!/usr/bin/env bash
# Builds the libFuzzer target NAME with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for SECONDS over a fresh copy of its
# seed corpus fuzz/corpus/NAME. Crashing inputs land in fuzz/findings/NAME/.
# Usage: scripts/fuzz.sh NAME SECONDS [more libFuzzer options]
set -euo pipefail
source "$(dirname "$0")/help.sh"
if [[ $# -lt 2 ]]; then
  echo "usage: $0 NAME SECONDS [libFuzzer options]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

seeds="$root/fuzz/corpus/$name"
[[ -d "$seeds" ]] || { echo "no seed corpus $seeds" >&2; exit 2; }

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_BUILD_FUZZ=ON -DKS_BUILD_TESTS=OFF -DKS_SANITIZE=address,undefined \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build "$build" --target "$name"

corpus="$build/corpus/$name"
findings="$root/fuzz/findings/$name"
rm -rf "$corpus"
mkdir -p "$corpus" "$findings"
cp -r "$seeds"/. "$corpus"/

# The targets' files go into a folder in memory of this run's own, removed
# however the run ends: a timeout or a crash skips the targets' own removal.
TMPDIR=$(mktemp -d /dev/shm/velmora-fuzz-XXXXXX)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
trap 'exit 130' INT TERM
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus"
