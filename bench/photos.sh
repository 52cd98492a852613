#!/usr/bin/env bash
# The import benchmark's photographs: the pictures Debian's python3-skimage
# package ships in its data folder, taken from the package file itself
# (apt-get download + dpkg -x, nothing installed), into DIR.
#   bench/photos.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bench/photos.sh DIR" >&2; exit 2; }
dir=$1
photos=(astronaut.png coffee.png chelsea.png rocket.jpg)

have=yes
for photo in "${photos[@]}"; do
  [ -s "$dir/$photo" ] || have=no
done
[ "$have" = yes ] && exit 0

mkdir -p "$dir"
unpack=$(mktemp -d "$dir/.unpack.XXXXXX")
trap 'rm -rf "$unpack"' EXIT
# apt-get download writes into the current folder; as root it warns that
# its sandbox user cannot reach that folder, which is harmless here.
(cd "$unpack" && apt-get download python3-skimage >/dev/null 2>&1) || {
  echo "bench/photos.sh: apt-get download python3-skimage failed (no network or no package lists?)" >&2
  exit 1
}
dpkg -x "$unpack"/python3-skimage_*.deb "$unpack/root"
data=$(find "$unpack/root" -type d -path '*/skimage/data' | head -n 1)
for photo in "${photos[@]}"; do
  cp "$data/$photo" "$dir/$photo"
done
