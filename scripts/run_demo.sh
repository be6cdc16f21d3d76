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
# -displayfd lets the server choose a free display number.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
read -r num <&3
export DISPLAY=":$num"
xvfb_pid=$(pgrep -n -f "Xvfb -displayfd 1 -screen 0 1280x1024x24" || true)
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

"$exe" &
pid=$!
shots=3
for i in $(seq 1 $shots); do
  sleep "$(awk "BEGIN{print $seconds/$shots}")"
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  import -window root "screenshots/shot_$i.png" 2>/dev/null || true
done
if kill -0 "$pid" 2>/dev/null; then
  win=$(xdotool search --sync --onlyvisible --name "OpenGL 3.3" 2>/dev/null | head -n 1 || true)
  if [ -n "$win" ]; then
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null || true
    xdotool key --window "$win" Escape 2>/dev/null || true
  fi
  xdotool key Escape 2>/dev/null || true
fi
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "run_demo: the demo did not end on Escape; stopping it" >&2
  kill "$pid" || true
fi
rc=0
wait "$pid" || rc=$?
echo "run_demo: exit status $rc; screenshots in $run/screenshots/"
ls "$run/screenshots"
exit "$rc"
