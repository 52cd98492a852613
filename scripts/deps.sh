#!/usr/bin/env bash
# Installs the Debian packages Orvessa needs to build, run and test, skipping
# those already present. Run by scripts/run, scripts/test and bench/run; a
# stage that needs more (the Windows toolchain, a benchmark's peers) names
# those packages as arguments.
#   scripts/deps.sh [PACKAGE...]
set -euo pipefail

ORVESSA_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libx11-dev libxtst-dev libxfixes-dev libxrandr-dev libxss-dev zlib1g-dev
  libpng-dev libjpeg62-turbo-dev libimagequant-dev libstb-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth xfonts-base x11-utils openbox weston xwayland
  clang libclang-rt-14-dev valgrind libc6-dbg
  "$@"
)

missing=()
for package in "${ORVESSA_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "These packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
