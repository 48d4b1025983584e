#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) in build/bench, runs every
# benchmark program and prints, for each benchmark group "BM_X/<impl>", each
# reference's time over ours ("BM_X/ours"): above 1 means ours is faster.
# Optional arguments go to every benchmark program (e.g. --benchmark_repetitions=5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKS_BUILD_BENCH=ON -DKS_BUILD_TESTS=OFF -DKS_SANITIZE=
cmake --build "$build"

results="$build/results"
mkdir -p "$results"
programs=$(find "$build/bench" -maxdepth 1 -type f -executable | sort)
[[ -n "$programs" ]] || { echo "no benchmark programs built" >&2; exit 1; }
for program in $programs; do
  name=$(basename "$program")
  echo "== $name"
  "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
done

echo
echo "== Ratios: reference time / our time (above 1: ours is faster)"
python3 - "$results"/*.json <<'PY'
import json
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

for path in sys.argv[1:]:
    runs = json.load(open(path))["benchmarks"]
    medians = [r for r in runs if r.get("aggregate_name") == "median"]
    if medians:
        runs = medians
    else:
        runs = [r for r in runs if r.get("run_type", "iteration") == "iteration"]
    groups = {}
    for run in runs:
        parts = run.get("run_name", run["name"]).split("/")
        if len(parts) < 2:
            continue
        group = "/".join([parts[0]] + parts[2:])
        groups.setdefault(group, {})[parts[1]] = run["real_time"] * TO_NS[run["time_unit"]]
    for group, times in groups.items():
        ours = times.get("ours")
        if not ours:
            continue
        for impl, time in times.items():
            if impl != "ours":
                print(f"{group}: {impl} / ours = {time / ours:.2f}")
    # Benchmarks that count their objects: CPU time per object, median run.
    for run in runs:
        if "objects" in run:
            per_object = run["cpu_time"] * TO_NS[run["time_unit"]] / run["objects"]
            print(f"{run.get('run_name', run['name'])}: {per_object:.0f} ns per object (CPU)")
PY
