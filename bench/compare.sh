#!/usr/bin/env bash
# Side-by-side benchmark comparison of an older revision against the working tree.
# Builds the named benchmarks (Release) at OLD_REV and from the working tree, then runs them
# interleaved (old, new, new, old, ...) on one pinned core, REPS times each, and prints for every
# benchmark case the median of each side and their ratio old/new (above 1: the working tree is
# faster). Cases compare their "ns/char-frame" counter where they have one, otherwise real time.
#
# Usage: bench/compare.sh OLD_REV [BENCH ...]          (default: skeleton_bench model_load_bench)
# Environment: REPS (default 5), JOBS (build jobs, default 4), CORE (the core to pin to; default the last one),
#              FILTER (a --benchmark_filter regex), MIN_TIME (seconds per case, default 0.5).
set -euo pipefail
[ $# -ge 1 ] || { sed -n 2,11p "$0"; exit 2; }
# The folders are named by the commit, so a name that moves (HEAD, a branch) never reuses an old tree.
old_rev="$(git -C "$(dirname "$0")" rev-parse --short "$1^{commit}")"
shift
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(skeleton_bench model_load_bench)
reps="${REPS:-5}"
core="${CORE:-$(($(nproc) - 1))}"
filter="${FILTER:-.}"
min_time="${MIN_TIME:-0.5}"

root="$(cd "$(dirname "$0")/.." && pwd)"
work="$root/build/compare"
old_src="$work/src-$old_rev"
mkdir -p "$work"

build() { # SOURCE BUILD_DIR
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DANIM_TESTS=OFF -DANIM_BENCH=ON \
    -DANIM_BIN_DIR="$2/bin" -DANIM_RUN_DIR="$2/run" >/dev/null
  cmake --build "$2" -j "${JOBS:-4}" --target "${benches[@]}" >/dev/null
}

if [ ! -d "$old_src" ]; then
  mkdir -p "$old_src"
  git -C "$root" archive "$old_rev" | tar -x -C "$old_src"
fi
echo "compare: building $old_rev and the working tree" >&2
build "$old_src" "$work/old-$old_rev" # one build folder per revision
build "$root" "$work/new"

results="$work/results"
rm -rf "$results"
mkdir -p "$results"
run() { # SIDE BENCH REP
  local dir="$work/new"
  [ "$1" = old ] && dir="$work/old-$old_rev"
  taskset -c "$core" "$dir/bin/$2" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_format=json >"$results/$1-$2-$3.json" 2>/dev/null
}
for rep in $(seq 1 "$reps"); do
  for b in "${benches[@]}"; do
    if [ $((rep % 2)) -eq 1 ]; then
      run old "$b" "$rep"
      run new "$b" "$rep"
    else
      run new "$b" "$rep"
      run old "$b" "$rep"
    fi
  done
  echo "compare: repetition $rep of $reps done" >&2
done

python3 - "$results" "$old_rev" <<'EOF'
import glob, json, os, statistics, sys
folder, old_rev = sys.argv[1], sys.argv[2]
values = {}  # (bench, case) -> side -> [value]
units = {}
for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
    side, bench = os.path.basename(path).split("-")[:2]
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        if "ns/char-frame" in b:
            value, unit = b["ns/char-frame"], "ns/char-frame"
        else:
            value, unit = b["real_time"], b.get("time_unit", "ns")
        values.setdefault((bench, b["name"]), {}).setdefault(side, []).append(value)
        units[(bench, b["name"])] = unit
print(f"{'benchmark':<48} {'unit':>14} {old_rev[:10]:>12} {'working':>12} {'ratio':>7}")
for key in sorted(values):
    sides = values[key]
    if "old" not in sides or "new" not in sides:
        print(f"{key[1]:<48} {'(only one side has it)':>48}")
        continue
    old, new = statistics.median(sides["old"]), statistics.median(sides["new"])
    scale = 1e9 if units[key] == "ns/char-frame" else 1.0  # the counter is reported in seconds
    print(f"{key[1]:<48} {units[key]:>14} {old * scale:>12.4g} {new * scale:>12.4g} {old / new:>6.2f}x")
EOF
