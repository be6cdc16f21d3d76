#!/usr/bin/env bash
# A libFuzzer campaign over the readers (`make fuzz`): builds the harnesses of tests/fuzz with clang
# in build/fuzz, seeds each one from its committed corpus, the format writers and the generated run
# folder, and runs each in turn on all cores (libFuzzer's fork mode) for FUZZ_SECONDS seconds.
# Findings go to build/fuzz/findings/<harness>/; the script ends non-zero when there are any.
# Before its campaign each harness replays, once each, its committed corpus, its reproducers
# (tests/fuzz/reproducers/<harness>/), the writers' seeds and the run folder's files under clang's
# AddressSanitizer and UndefinedBehaviorSanitizer (every report ends the harness: the build does
# not recover); each report is printed with its input, the harness's campaign is then skipped and
# the script ends non-zero.
#
# Environment: FUZZ_SECONDS (per harness, default 60; FUZZ_SECONDS_<harness> for one), FUZZ_JOBS (processes, default all cores),
# FUZZ_CPUS (a taskset list such as 6-11, default unpinned), FUZZ_TARGETS (harness names, default
# all), FUZZ_MERGE=1 (afterwards minimise each campaign corpus into tests/fuzz/corpus/<harness>;
# with FUZZ_SECONDS=0 the corpora of earlier campaigns are minimised without a new run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(nproc)}"
targets="${FUZZ_TARGETS:-model clip skeleton morph bmp jpeg tga config shader mem_file gltf}"

bash "$root/scripts/deps.sh" fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANIM_FUZZ=ON \
  -DANIM_WERROR=OFF -DANIM_RUN_DIR="$build/run" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

# Longest input per harness: enough for every record kind, short enough to stay fast.
declare -A max_len=([model]=8192 [clip]=8192 [skeleton]=4096 [morph]=4096 [bmp]=8192 [jpeg]=8192
  [tga]=8192 [config]=512 [shader]=2048 [mem_file]=1024 [gltf]=8192)
# Seeds from the run folder per harness (small copies of the textures, made with ImageMagick).
seed_run_folder() {
  local name="$1" dir="$2" run="$build/run"
  case "$name" in
    model) cp "$run"/*.xq2 "$dir"/ ;;
    clip) cp "$run"/*.xqa "$dir"/ ;;
    morph) cp "$run"/*.xq2morph "$dir"/ ;;
    config) cp "$run/config.ini" "$dir"/ ;;
    shader) for f in "$run"/shaders/*; do cp "$f" "$dir/run_$(basename "$f")"; done ;;
    bmp | jpeg | tga)
      local ext="$name"
      [ "$name" = jpeg ] && ext=jpg
      for f in "$run"/textury/*; do
        local base
        base="$(basename "${f%.*}")"
        case "$name" in
          bmp)
            convert "$f" -resize 9x7! "BMP3:$dir/run_${base}_24.bmp"
            convert "$f" -resize 5x3! -colors 16 -type Palette "BMP3:$dir/run_${base}_pal.bmp" ;;
          jpeg)
            convert "$f" -resize 17x9! -quality 80 "$dir/run_${base}.jpg"
            convert "$f" -resize 16x16! -interlace JPEG "$dir/run_${base}_progressive.jpg"
            convert "$f" -resize 8x8! -colorspace Gray "$dir/run_${base}_grey.jpg" ;;
          tga)
            convert "$f" -resize 7x5! -compress None "$dir/run_${base}_24.tga"
            convert "$f" -resize 6x4! -alpha on -compress None "$dir/run_${base}_32.tga" ;;
        esac
      done ;;
  esac
}

# Runs harness name once on each of the files given (absolute paths: the harness changes its
# working folder), in one process up to a report and then on with the files after the input that
# had it. Prints the error lines of each report with its input; false when there was any. The
# whole output is in build/fuzz/replay/<name>.log.
replay() {
  local name="$1"
  shift
  local files=("$@") total=$# log="$replays/$name.log" part="$replays/$name.part" failed=0
  : >"$log"
  while [ ${#files[@]} -gt 0 ]; do
    if (cd "$campaign/$name" && "$build/fuzz/fuzz_$name" -timeout=5 -rss_limit_mb=2048 "${files[@]}" \
      >"$part" 2>&1); then
      cat "$part" >>"$log"
      break
    fi
    cat "$part" >>"$log"
    failed=1
    local last
    last="$(grep '^Running: ' "$part" | tail -1)" || true
    last="${last#Running: }"
    echo "fuzz: $name: replay of ${last:-(no input: the harness did not start)} failed:"
    { grep -E 'runtime error|ERROR: |property broken' "$part" || tail -3 "$part"; } | sed 's/^/  /'
    local i=0
    while [ $i -lt ${#files[@]} ] && [ "${files[$i]}" != "$last" ]; do i=$((i + 1)); done
    [ $i -lt ${#files[@]} ] || break # no input to blame: the rest would fail the same way
    files=("${files[@]:$((i + 1))}")
  done
  rm -f "$part"
  [ "$failed" = 0 ] && echo "fuzz: $name: replay of $total inputs clean"
  return $failed
}

# A report ends the process (the build does not recover from UBSan reports) with its stack.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The harnesses' scratch folders go in one of the script's own, removed at the end: a harness that
# a report ended leaves its folder behind.
ANIM_FUZZ_SCRATCH="$(mktemp -d /dev/shm/animfuzz_run_XXXXXX 2>/dev/null || mktemp -d)"
export ANIM_FUZZ_SCRATCH
trap 'rm -rf "$ANIM_FUZZ_SCRATCH"' EXIT

campaign="$build/campaign"
findings="$build/findings"
replays="$build/replay"
mkdir -p "$campaign" "$findings"
rm -rf "$replays"
mkdir -p "$replays"
rm -rf "$build/seeds"
mkdir -p "$build/seeds"
for name in model clip skeleton morph bmp jpeg tga config shader mem_file; do mkdir -p "$build/seeds/$name"; done
"$build/fuzz/fuzz_seeds" "$build/seeds"

pin=()
[ -n "${FUZZ_CPUS:-}" ] && pin=(taskset -c "$FUZZ_CPUS")
status=0
for name in $targets; do
  corpus="$campaign/$name/corpus"
  run_seeds="$replays/$name.run"
  mkdir -p "$corpus" "$findings/$name" "$run_seeds"
  seed_run_folder "$name" "$run_seeds"
  shopt -s nullglob
  inputs=("$root/tests/fuzz/corpus/$name"/* "$root/tests/fuzz/reproducers/$name"/* \
    "$build/seeds/$name"/* "$run_seeds"/*)
  shopt -u nullglob
  if [ ${#inputs[@]} -gt 0 ] && ! replay "$name" "${inputs[@]}"; then
    echo "fuzz: $name: campaign skipped: its inputs above must run clean first"
    status=1
    continue
  fi
  cp -n "$root/tests/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  cp -n "$build/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  cp -n "$run_seeds"/* "$corpus"/ 2>/dev/null || true
  dict=()
  [ -f "$root/tests/fuzz/dict/$name.dict" ] && dict=(-dict="$root/tests/fuzz/dict/$name.dict")
  secs_var="FUZZ_SECONDS_$name"
  secs="${!secs_var:-$seconds}"
  if [ "$secs" -gt 0 ]; then
    echo "fuzz: $name for ${secs}s on $jobs processes"
    (cd "$campaign/$name" && nice -n 10 "${pin[@]}" "$build/fuzz/fuzz_$name" -fork="$jobs" \
      -max_total_time="$secs" -max_len="${max_len[$name]}" -timeout=5 -rss_limit_mb=2048 \
      -close_fd_mask=2 -ignore_crashes=1 -artifact_prefix="$findings/$name/" "${dict[@]}" \
      "$corpus" >>"$campaign/$name.log" 2>&1) || true
    grep -E '^#[0-9]+' "$campaign/$name.log" | tail -1 | sed "s/^/fuzz: $name /" || true
  fi
  if [ -n "$(ls -A "$findings/$name")" ]; then
    echo "fuzz: $name: findings in $findings/$name:" && ls "$findings/$name"
    status=1
  fi
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    merged="$root/tests/fuzz/corpus/$name"
    rm -rf "$merged.new" && mkdir -p "$merged.new"
    # Files under names of their own (the demo's clips) stay; the merge adds what they do not cover.
    find "$merged" -maxdepth 1 -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$merged.new"/ \;
    (cd "$campaign/$name" && "$build/fuzz/fuzz_$name" -merge=1 -max_len="${max_len[$name]}" -timeout=5 \
      -close_fd_mask=2 "$merged.new" "$corpus" >"$campaign/$name.merge.log" 2>&1)
    rm -rf "$merged" && mv "$merged.new" "$merged"
    echo "fuzz: $name: corpus minimised to $(ls "$merged" | wc -l) files"
  fi
done
exit $status
