#!/usr/bin/env bash
# Shows a folder of imported files in the viewer. With a display it runs interactively until Escape.
# Without one it runs `animview --stills FOLDER` on a private Xvfb: each clip plays for two seconds and
# the stills (and one of the bind pose) land in FOLDER/screenshots/; the viewer then ends by itself.
# Usage: run_viewer.sh ANIMVIEW FOLDER
set -euo pipefail
exe="$1"
folder="$2"
if [ -z "$folder" ] || [ ! -e "$folder" ]; then
  echo "run_viewer: give the folder of an import: make view FOLDER=path" >&2
  exit 2
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe" "$folder"
fi

echo "run_viewer: no display; writing stills under Xvfb"
tmp=$(mktemp -d)
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/displayfd" 2>/dev/null &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
if ! read -r -t 20 num <"$tmp/displayfd"; then
  echo "run_viewer: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$num" "$exe" --stills "$folder"
echo "run_viewer: stills in $folder/screenshots/"
ls "$folder/screenshots"
