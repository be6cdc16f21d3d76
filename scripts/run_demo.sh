#!/usr/bin/env bash
# Starts the demo in its run folder. With a display it simply runs there until Escape. Without one it
# runs it under a private Xvfb: the path camera flies for a while, then F2 hands the view to the free
# camera, which W and the mouse move; screenshots of each stage and a short animated GIF of the flight
# land in the run folder's screenshots/, and Escape ends the demo.
# Usage: run_demo.sh ANIMDEMO RUN_DIR [SECONDS]   (SECONDS: length of the path flight, default 6)
set -euo pipefail
exe="$1"
run="$2"
seconds="${3:-6}"
cd "$run"
mkdir -p screenshots

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi

echo "run_demo: no display; running headless under Xvfb"
# A private server: -displayfd makes it choose a free display number and report it when ready.
tmp=$(mktemp -d)
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/displayfd" 2>/dev/null &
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

# The client area: the configured size at screen position (100, 100).
width=$(awk '$1 == "sirka" { print $2 }' config.ini 2>/dev/null | tail -n 1)
height=$(awk '$1 == "vyska" { print $2 }' config.ini 2>/dev/null | tail -n 1)
width="${width:-800}"
height="${height:-600}"
crop="${width}x${height}+100+100"
shot() { import -window root -crop "$crop" +repage "$1" 2>/dev/null || true; }
# Held for a while: a press and release handled between two frames is never seen.
hold() { xdotool keydown "$1" 2>/dev/null || true; sleep "$2"; xdotool keyup "$1" 2>/dev/null || true; }
alive() { kill -0 "$pid" 2>/dev/null; }
# The share of the view (0 to 1) that differs visibly between two shots.
changed() {
  local ae
  ae=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 >/dev/null || true)
  awk -v ae="${ae%% *}" -v n=$((width * height)) 'BEGIN { printf "%.3f\n", (ae + 0) / n }'
}
# Holds a key in short pushes until the view has changed by share beyond what the animation changes
# at rest (measured first), at most limit pushes: the free camera's step per frame is the frame rate
# / 10, so on a fast machine a fixed hold flies far out of the village.
push_until_changed() { # KEY FROM_SHOT SHARE LIMIT
  local key="$1" from="$2" share="$3" limit="$4" rest
  shot "$tmp/rest.png"
  rest=$(changed "$from" "$tmp/rest.png")
  for _ in $(seq 1 "$limit"); do
    alive || return 0
    hold "$key" 0.05
    sleep 0.1
    shot "$tmp/pushed.png"
    awk -v c="$(changed "$from" "$tmp/pushed.png")" -v r="$rest" -v s="$share" 'BEGIN { exit !(c > r + s) }' && return 0
  done
}

rm -f screenshots/*.png screenshots/demo.gif
"$exe" &
pid=$!
# The window appears once the scene has loaded.
for _ in $(seq 1 600); do
  xdotool search --onlyvisible --name "^OpenGL 3.3$" >/dev/null 2>&1 && break
  alive || break
  sleep 0.1
done
# The pointer at the client centre's screen point, where the free camera keeps it, so that F2 later
# hands over the view without a turn. A relative nudge makes SDL read the new position.
xdotool mousemove $((width / 2)) $((height / 2)) 2>/dev/null || true
xdotool mousemove_relative -- 1 0 2>/dev/null || true
xdotool mousemove_relative -- -1 0 2>/dev/null || true
sleep 1

# The path camera's flight: a frame every quarter second for the GIF, two of them kept as stills.
frames=$(awk "BEGIN { n = int($seconds * 4); print (n < 2 ? 2 : n) }")
for i in $(seq -w 1 "$frames"); do
  alive || break
  shot "$tmp/frame_$i.png"
  sleep 0.25
done
if ls "$tmp"/frame_*.png >/dev/null 2>&1; then
  cp "$(ls "$tmp"/frame_*.png | head -n 1)" screenshots/1_path_camera.png
  cp "$(ls "$tmp"/frame_*.png | tail -n 1)" screenshots/2_path_camera_later.png
  convert -delay 25 -loop 0 "$tmp"/frame_*.png -resize 50% -layers Optimize screenshots/demo.gif 2>/dev/null || true
fi

# F2: the free camera takes over where the path left it; W flies forward, the mouse turns the view.
if alive; then
  hold F2 0.3
  sleep 0.5
  shot screenshots/3_free_camera.png
  push_until_changed w screenshots/3_free_camera.png 0.25 40
  shot screenshots/4_free_camera_forward.png
  # 150 pixels to the right of the centre the camera keeps the cursor at: a turn to the right.
  xdotool mousemove_relative -- 150 0 2>/dev/null || true
  sleep 0.5
  shot screenshots/5_free_camera_turned.png
fi

if alive; then
  xdotool keydown Escape 2>/dev/null || true
  for _ in $(seq 1 100); do alive || break; sleep 0.1; done
  xdotool keyup Escape 2>/dev/null || true
fi
if alive; then
  echo "run_demo: the demo did not end on Escape; stopping it" >&2
  kill "$pid" || true
fi
rc=0
wait "$pid" || rc=$?
pid=""
echo "run_demo: exit status $rc; screenshots in $run/screenshots/"
ls "$run/screenshots"
exit "$rc"
