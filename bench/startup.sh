#!/usr/bin/env bash
# Start-up against its floor: starts the demo (build/bin/animdemo) and the floor program
# (build/bin/startup_floor: the same window, context and six shader programs, one frame, nothing else)
# side by side, interleaved (demo, floor, floor, demo, ...), REPS times each, every run in a fresh copy
# of the generated run folder and pinned to the same cores, and prints the median time from process
# start to the return of the first buffer swap of each and their ratio demo / floor.
# The figure is the program's own: with ANIM_STARTUP_REPORT set to the launch time (date +%s%N) the
# first swap prints "startup: first swap after <ms> ms" to stderr.
#
# Usage: bench/startup.sh                (after a Release build: make run, or cmake with ANIM_BENCH=ON)
# Environment: REPS (default 5), CORES (taskset list, default the last four cores), BIN (default
#              build/bin), RUN (the generated run folder, default build/run), WARMUP (runs of each
#              before measuring, default 1; the driver's shader cache stays as a user has it).
# Without a display it starts a private Xvfb (software OpenGL).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${BIN:-$root/build/bin}"
run_src="${RUN:-$root/build/run}"
reps="${REPS:-5}"
warmup="${WARMUP:-1}"
n=$(nproc)
cores="${CORES:-$((n > 4 ? n - 4 : 0))-$((n - 1))}"
for f in "$bin/animdemo" "$bin/startup_floor" "$run_src/config.ini"; do
  [ -e "$f" ] || { echo "startup: $f is missing; build Release with the benchmarks first" >&2; exit 2; }
done

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  mkfifo "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/displayfd" 2>/dev/null &
  xvfb_pid=$!
  read -r -t 20 num <"$tmp/displayfd" || { echo "startup: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$num"
fi

# One run: a fresh run folder, the program started pinned with the launch time in the variable; the
# figure is read from its stderr, then the program is ended (the floor ends by itself).
once() { # NAME EXE
  local dir="$tmp/run-$1"
  rm -rf "$dir"
  cp -r "$run_src" "$dir"
  local err="$tmp/$1.err"
  : >"$err"
  (cd "$dir" && ANIM_STARTUP_REPORT="$(date +%s%N)" exec taskset -c "$cores" "$2" >/dev/null 2>"$err") &
  local pid=$!
  local line=""
  for _ in $(seq 1 400); do
    line=$(grep -m1 '^startup: first swap after' "$err" || true)
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$line" ] || { echo "startup: $1 printed no figure:" >&2; cat "$err" >&2; exit 1; }
  echo "$line" | awk '{ print $5 }'
}

for _ in $(seq 1 "$warmup"); do
  once demo "$bin/animdemo" >/dev/null
  once floor "$bin/startup_floor" >/dev/null
done
demo=()
floor=()
for rep in $(seq 1 "$reps"); do
  if [ $((rep % 2)) -eq 1 ]; then
    demo+=("$(once demo "$bin/animdemo")")
    floor+=("$(once floor "$bin/startup_floor")")
  else
    floor+=("$(once floor "$bin/startup_floor")")
    demo+=("$(once demo "$bin/animdemo")")
  fi
  echo "startup: repetition $rep of $reps: demo ${demo[-1]} ms, floor ${floor[-1]} ms" >&2
done

python3 - "${demo[*]}" "${floor[*]}" "$cores" <<'PY'
import statistics, sys
demo = [float(v) for v in sys.argv[1].split()]
floor = [float(v) for v in sys.argv[2].split()]
d, f = statistics.median(demo), statistics.median(floor)
print(f"first swap after process start, ms (cores {sys.argv[3]}, {len(demo)} runs each)")
print(f"{'program':<16} {'median':>8} {'min':>8} {'max':>8}")
print(f"{'animdemo':<16} {d:>8.1f} {min(demo):>8.1f} {max(demo):>8.1f}")
print(f"{'startup_floor':<16} {f:>8.1f} {min(floor):>8.1f} {max(floor):>8.1f}")
print(f"ratio demo / floor: {d / f:.2f}x")
PY
