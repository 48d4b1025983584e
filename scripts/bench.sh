#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) in build/bench and runs every
# benchmark program. Each program runs its benchmarks in 5 rounds (more with
# --benchmark_repetitions), every benchmark once per round, so ours and each
# reference alternate; it prints, per reference, the median of the per-round
# ratios of the reference's time over ours in CPU and in wall time with their
# spread (above 1: ours is faster), and the closing table gathers those ratios.
# Arguments go to every benchmark program (e.g. --benchmark_repetitions=9).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKS_BUILD_BENCH=ON -DKS_BUILD_TESTS=OFF -DKS_SANITIZE=
cmake --build "$build"

results="$build/results"
mkdir -p "$results"
programs=$(find "$build/bench" -maxdepth 1 -type f -executable | sort)
[[ -n "$programs" ]] || { echo "no benchmark programs built" >&2; exit 1; }
ratios="$results/ratios.txt"
: > "$ratios"
for program in $programs; do
  name=$(basename "$program")
  echo "== $name"
  "$program" "$@" | tee "$results/$name.txt"
  grep '^ratio ' "$results/$name.txt" >> "$ratios" || true
done

echo
echo "== Ratios: reference median time / ours (above 1: ours is faster), lowest-highest over the repetitions"
printf '%-40s %-16s %6s %-11s %6s %-11s\n' comparison reference cpu spread wall spread
# Counts (such as requests sent) have no spread and no wall time.
sed -E -e 's#^ratio ([^:]+): ([^ ]+) / ours = ([0-9.]+) \(([^)]*)\) wall ([0-9.]+) \(([^)]*)\)$#\1 \2 \3 \4 \5 \6#' \
  -e 's#^ratio ([^:]+): ([^ ]+) / ours = ([0-9.]+)$#\1 \2 \3 - - -#' "$ratios" \
  | while read -r comparison reference cpu cpuspread wall wallspread; do
      printf '%-40s %-16s %6s %-11s %6s %-11s\n' "$comparison" "$reference" "$cpu" "$cpuspread" "$wall" "$wallspread"
    done
echo "(load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
