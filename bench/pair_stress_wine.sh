#!/usr/bin/env bash
# The screen pair under load on Windows, under Wine: two imports of one BASE
# racing, and an export racing an import, each outcome checked as
# bench_pair_stress checks it on Linux (counts, not times). Run with a Wine
# prefix set up (WINEPREFIX) and, for speed, a persistent wineserver.
#   bench/pair_stress_wine.sh path/to/orvessa-data.exe [TRIES]
set -euo pipefail
tool=$(realpath "$1")
tries=${2:-1000}
work=$(mktemp -d /tmp/orvessa-pair-stress-wine-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
run() { wine "$tool" "$@" >/dev/null 2>&1; }
run sample data
run export data/residenz a.png
run export data/taverne b.png
run import a.png data/refa
run import b.png data/refb

# The 16 bytes of an import's tag: past the picture and the 8-byte mark.
tag() { tail -c +"$2" "$1" | head -c 16 | od -An -tx1 | tr -d ' \n'; }
# Which picture data/taverne is: both files one import's, of a or of b.
pairIs() {
  [ "$(tag data/taverne.chk 307209)" = "$(tag data/taverne.cma 777)" ] || { echo mixed; return; }
  for p in a b; do
    if cmp -s -n 307200 data/taverne.chk data/ref$p.chk && cmp -s -n 768 data/taverne.cma data/ref$p.cma; then
      echo $p
      return
    fi
  done
  echo mixed
}
stray() { ls -A data | grep -c '^\.' || true; }

mixed=0
failed=0
for _ in $(seq "$tries"); do
  wine "$tool" import a.png data/taverne >/dev/null 2>&1 & first=$!
  wine "$tool" import b.png data/taverne >/dev/null 2>&1 & second=$!
  wait $first || failed=$((failed + 1))
  wait $second || failed=$((failed + 1))
  [ "$(pairIs)" != mixed ] || mixed=$((mixed + 1))
done
echo "FIGURE wine_two_imports_racing tries $tries mixed $mixed failed $failed stray $(stray)"

mixed=0
failed=0
for i in $(seq "$tries"); do
  png=a.png
  [ $((i % 2)) = 0 ] && png=b.png
  wine "$tool" import $png data/taverne >/dev/null 2>&1 & import=$!
  wine "$tool" export data/taverne out.png >/dev/null 2>&1 & export=$!
  wait $import || failed=$((failed + 1))
  wait $export || failed=$((failed + 1))
  cmp -s out.png a.png || cmp -s out.png b.png || mixed=$((mixed + 1))
done
echo "FIGURE wine_export_racing_import tries $tries mixed $mixed failed $failed stray $(stray)"
