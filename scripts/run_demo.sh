#!/usr/bin/env bash
# Starts the demo in its run folder. Without a display it runs it under Xvfb for a few seconds,
# saves screenshots into the run folder's screenshots/ and ends it with Escape.
# Usage: run_demo.sh ANIMDEMO RUN_DIR [SECONDS]
set -euo pipefail
exe="$1"
run="$2"
seconds="${3:-6}"
cd "$run"
mkdir -p screenshots

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi

echo "run_demo: no display; running headless under Xvfb for ${seconds} s"
# A private server: -displayfd makes it choose a free display number and report it when ready.
tmp=$(mktemp -d)
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/displayfd" 2>/dev/null &
xvfb_pid=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
if ! read -r -t 20 num <"$tmp/displayfd"; then
  echo "run_demo: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$num"

"$exe" &
pid=$!
shots=3
for i in $(seq 1 $shots); do
  sleep "$(awk "BEGIN{print $seconds/$shots}")"
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  import -window root "screenshots/shot_$i.png" 2>/dev/null || true
done
if kill -0 "$pid" 2>/dev/null; then
  # Held until the program ends: a press and release handled between two frames is never seen.
  xdotool keydown Escape 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  xdotool keyup Escape 2>/dev/null || true
fi
if kill -0 "$pid" 2>/dev/null; then
  echo "run_demo: the demo did not end on Escape; stopping it" >&2
  kill "$pid" || true
fi
rc=0
wait "$pid" || rc=$?
pid=""
echo "run_demo: exit status $rc; screenshots in $run/screenshots/"
ls "$run/screenshots"
exit "$rc"
