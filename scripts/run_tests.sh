#!/usr/bin/env bash
# Runs every test of a build tree through CTest, under xvfb-run when there is no display.
# Usage: run_tests.sh BUILD_DIR [JOBS]
#
# LeakSanitizer's exit-time scan now and then crashes in its own tracer thread ("Tracer caught
# signal 11") after every check of a test has passed; the run then fails with no fault of the code
# under test. Tests that failed only that way (their output says the tests passed, the sanitizer
# hit a fatal error and found no leak) are run once more; any other failure fails the run at once.
set -euo pipefail
build="$1"
jobs="${2:-2}"
cd "$build"

run_ctest() {
  local ctest_cmd=(ctest --output-on-failure --no-tests=error -j "$jobs" "$@")
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "${ctest_cmd[@]}"
  else
    # A private display for the whole run; 24-bit so the GL tests get an RGB8 visual.
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${ctest_cmd[@]}"
  fi
}

# The output CTest logged for one test (by name) in its last run.
test_output() {
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
    inside && /^<end of output>$/ { inside = 0 }
    inside { print }' Testing/Temporary/LastTest.log
}

only_sanitizer_crashes() {
  local failed=Testing/Temporary/LastTestsFailed.log
  [ -s "$failed" ] || return 1
  local line name out
  while IFS= read -r line; do
    name="${line#*:}"
    out="$(test_output "$name")"
    grep -q '^\[  PASSED  \]' <<<"$out" || return 1
    grep -q 'LeakSanitizer has encountered a fatal error' <<<"$out" || return 1
    ! grep -q -E 'detected memory leaks|ERROR: AddressSanitizer|runtime error:' <<<"$out" || return 1
  done <"$failed"
}

if run_ctest; then
  exit 0
fi
if only_sanitizer_crashes; then
  echo "run_tests.sh: LeakSanitizer's tracer crashed after these tests passed; running them once more:"
  sed 's/^/  /' Testing/Temporary/LastTestsFailed.log
  run_ctest --rerun-failed
else
  exit 1
fi
