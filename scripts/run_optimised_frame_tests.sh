#!/usr/bin/env bash
# The animation frame's vector paths and their scalar reference must agree bit for bit as the
# optimiser compiles them too (the sanitizer build of `make test` is not optimised): builds the math
# and animation tests optimised and runs the tests that compare the instruction sets and the frame's
# stages against the reference.
# Usage: run_optimised_frame_tests.sh BUILD_DIR [JOBS]
set -euo pipefail
build="$1"
jobs="${2:-2}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DANIM_TESTS=ON -DANIM_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tests_math tests_anim
filter='*PerSet*:*Lanes*:*BatchTrig*:*Job*:AnimatedSkeleton*:BoneMixerSet*:FrameTranslations*'
"$build/tests/tests_math" --gtest_filter="$filter" --gtest_brief=1
"$build/tests/tests_anim" --gtest_filter="$filter" --gtest_brief=1
