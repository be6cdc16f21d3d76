#!/usr/bin/env bash
# Checks every include of the source folders against the layer arrows:
#   app -> demo | viewer -> assets -> anim -> core -> platform,  assets -> render -> core,  math everywhere.
# A folder may include itself and the folders listed for it; "platform/win_types.h" stands for the
# plain type names that every layer may use. Only platform/ includes SDL; math, core and anim
# include no OpenGL; platform/testing is for tests only.
# Prints each offending file and line and exits 1; silent and 0 when every arrow points down.
# Usage: check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A allowed=(
  [math]="math"
  [platform]="platform"
  [core]="core platform math"
  [render]="render core platform math"
  [anim]="anim core math platform/win_types.h"
  [assets]="assets anim render core math platform/win_types.h"
  [demo]="demo assets anim render core math platform/win_types.h"
  [viewer]="viewer assets anim render core math platform/win_types.h"
  [app]="app demo viewer assets anim render core platform math"
)
no_gl=" math core anim "

failures=0
fail() {
  echo "check_layers: $1" >&2
  failures=$((failures + 1))
}

for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    if [[ "$text" =~ \#include[[:space:]]*\"([^\"]+)\" ]]; then
      target="${BASH_REMATCH[1]}"
      [[ "$target" == */* ]] || continue # a file of the same folder, by its bare name
      top="${target%%/*}"
      ok=0
      for a in ${allowed[$folder]}; do
        if [ "$a" = "$top" ] || [ "$a" = "$target" ]; then
          ok=1
        fi
      done
      [[ "$target" == platform/testing/* && "$file" != platform/testing/* ]] && ok=0
      [ "$ok" = 1 ] || fail "$file:$line: $folder/ may not include \"$target\""
    elif [[ "$text" =~ \#include[[:space:]]*\<(SDL[^\>]*)\> ]]; then
      [ "$folder" = platform ] || fail "$file:$line: only platform/ includes <${BASH_REMATCH[1]}>"
    elif [[ "$text" =~ \#include[[:space:]]*\<(GL/[^\>]*)\> ]]; then
      [[ "$no_gl" == *" $folder "* ]] && fail "$file:$line: $folder/ calls no OpenGL (<${BASH_REMATCH[1]}>)"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' "$folder" || true)
done

# Test-only input injection never reaches a program or tool.
while IFS= read -r hit; do
  fail "${hit%%:*}: only tests include platform/testing (${hit#*:*:})"
done < <(grep -rnE '#[[:space:]]*include[[:space:]]*"platform/testing/' --include='*.h' --include='*.cpp' tools bench 2>/dev/null || true)

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) against the layer arrows" >&2
  exit 1
fi
