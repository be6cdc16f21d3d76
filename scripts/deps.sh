#!/usr/bin/env bash
# The one list of Debian packages the project needs to build, run and test.
# Installs whatever is missing. Used by `make run`, `make test` and CI.
# As a non-root user without sudo it prints the exact install line and stops.
# Usage: deps.sh [fuzz]   (fuzz adds what `make fuzz` needs: clang and its libFuzzer runtime)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libglew-dev libjpeg62-turbo-dev libimgui-dev
  libfreetype-dev fonts-dejavu-core libassimp-dev assimp-utils libstb-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libtbb-dev
  libgl1-mesa-dri xvfb xauth xdotool x11-utils imagemagick
)

# Only for `make fuzz`; `make test` replays the fuzz corpora with the normal compiler.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps.sh: installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "deps.sh: missing packages and no root rights. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
