#!/usr/bin/env bash
# Installs the Debian packages Orvessa needs, skipping those already
# present. --run asks for what building and running need (scripts/run, the
# packages' builds); without it the test tools come too (scripts/test,
# bench/run). A stage that needs more (the Windows toolchain, a benchmark's
# peers) names those packages as arguments; --only asks for those alone.
#   scripts/deps.sh [--run | --only] [PACKAGE...]
set -euo pipefail

# The build (compiler, CMake, the program's and the tool's libraries, the
# harness's X libraries for the headless demo) and the run (Mesa, and a
# virtual display for a machine without one).
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libx11-dev libxtst-dev libxfixes-dev libxrandr-dev libxss-dev zlib1g-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libimagequant-dev libstb-dev
  xvfb xauth xfonts-base x11-utils
)
# The tests and benchmarks: their frameworks, the window managers and
# compositor they run the program under, the fuzzers' and sanitizers'
# compiler and runtimes, valgrind, gdb for the stacks of a hung test, and git
# for the package stages.
TEST_PACKAGES=(
  git libgtest-dev libbenchmark-dev
  openbox weston xwayland
  clang libclang-rt-dev valgrind libc6-dbg gdb
)

case ${1:-} in
  --run) shift; wanted=("${RUN_PACKAGES[@]}") ;;
  --only) shift; wanted=() ;;
  *) wanted=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
esac
wanted+=("$@")

missing=()
for package in "${wanted[@]}"; do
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
# Another apt at work (an unattended upgrade, a second script) is waited
# for, not failed on.
lock=(-o DPkg::Lock::Timeout=600)
"${SUDO[@]}" apt-get "${lock[@]}" update
"${SUDO[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
