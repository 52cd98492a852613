#!/usr/bin/env bash
# orvessa-data import of the README's photograph (--fill) by the Windows
# build under Wine and by the Linux build on one thread as the Windows
# build's quantiser runs, by turns, each run timed from
# start to exit as a user waits for it: the median of each as
# "FIGURE wine_import_ms_astronaut_jpg_fill ms" and
# "FIGURE linux_import_ms_astronaut_jpg_fill ms". The Wine prefix is the
# bench's (ORVESSA_BENCH_WINE_PREFIX, made by the latency bench), its server
# kept running meanwhile, as a Windows system's services are; a private Xvfb
# is its display.
#   bench/import_wine.sh BUILD WINDOWS_ORVESSA_EXE [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
windowsTool=$(dirname "$2")/../tools/orvessa_data/orvessa-data.exe
runs=${3:-5}
photo=$PWD/docs/astronaut.jpg
cmake --build "$build" --target orvessa-data >/dev/null
linuxTool=$build/tools/orvessa_data/orvessa-data

export WINEPREFIX=${ORVESSA_BENCH_WINE_PREFIX:?names the Wine prefix of the bench}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
work=$(mktemp -d)
numberFile=$work/display
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$numberFile" >/dev/null 2>&1 &
xvfbPid=$!
trap 'wineserver -k 2>/dev/null || true; kill "$xvfbPid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 200); do
  grep -q '^[0-9]' "$numberFile" 2>/dev/null && break
  sleep 0.05
done
export DISPLAY=":$(head -1 "$numberFile")"
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

# Milliseconds from start to exit of one command, which must succeed.
timeRun() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for _ in $(seq "$runs"); do
  timeRun wine "$windowsTool" import --fill "$photo" "$work/windows" >>"$work/wine.ms"
  # On one thread, as the Windows build (libimagequant without OpenMP)
  # quantises: the row weighs Wine and the Windows build, not the threads.
  timeRun env OMP_NUM_THREADS=1 "$linuxTool" import --fill "$photo" "$work/linux" >>"$work/linux.ms"
done
# The pictures' bytes: each import's trailer past them carries a tag of its own.
cmp -s -n 307200 "$work/windows.chk" "$work/linux.chk" && cmp -s -n 768 "$work/windows.cma" "$work/linux.cma" ||
  echo "bench/import_wine.sh: the two builds' pairs differ" >&2
echo "FIGURE wine_import_ms_astronaut_jpg_fill $(median <"$work/wine.ms")"
echo "FIGURE linux_import_ms_astronaut_jpg_fill $(median <"$work/linux.ms")"
