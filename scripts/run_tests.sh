#!/usr/bin/env bash
# Runs every test of a build tree through CTest, under xvfb-run when there is no display.
# Usage: run_tests.sh BUILD_DIR [JOBS]
set -euo pipefail
build="$1"
jobs="${2:-2}"
cd "$build"
ctest_cmd=(ctest --output-on-failure --no-tests=error -j "$jobs")
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${ctest_cmd[@]}"
else
  # A private display for the whole run; 24-bit so the GL tests get an RGB8 visual.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${ctest_cmd[@]}"
fi
