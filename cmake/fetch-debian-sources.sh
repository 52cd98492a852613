#!/usr/bin/env bash
# Fetches and unpacks Debian's source packages of the libraries the Linux
# build links, at the versions installed here, so the Windows build can be
# made from the same code. apt checks the .dsc files against the archive's
# signed index and dpkg-source checks every tarball against its .dsc.
#   cmake/fetch-debian-sources.sh DOWNLOADS DEST DEV-PACKAGE...
# DOWNLOADS keeps what was fetched (reused on the next call, and may be
# shared by build folders); each source package is unpacked, with Debian's
# patches, into DEST/src/SOURCE, and DEST/src/SOURCE.version says which
# version it is.
set -euo pipefail
downloads=$1
dest=$2
shift 2
mkdir -p "$downloads" "$dest/src" "$dest/apt/parts" "$dest/apt/lists/partial"
downloads=$(cd "$downloads" && pwd)
dest=$(cd "$dest" && pwd)

# A deb-src twin of every Debian entry of this machine's apt sources, in a
# private folder: the machine's own configuration stays as it is.
makeSourceEntries() {
  local file=$dest/apt/parts/debian-sources.sources
  : >"$file"
  shopt -s nullglob
  for entries in /etc/apt/sources.list.d/*.sources; do
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$entries" >>"$file"
  done
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$list" >"$dest/apt/parts/from-$(basename "$list")"
  done
}

aptOptions=(
  -o Dir::Etc::SourceParts="$dest/apt/parts"
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::State::Lists="$dest/apt/lists"
  -o Dir::Cache="$dest/apt/cache"
)
# apt drops to its own user for downloads, which cannot write into a build
# folder; the files are checked all the same.
if [ "$(id -u)" -eq 0 ]; then
  aptOptions+=(-o APT::Sandbox::User=root)
fi

updated=
updateIndex() {
  if [ -z "$updated" ]; then
    makeSourceEntries
    apt-get "${aptOptions[@]}" update >"$dest/apt/update.log" 2>&1 || {
      cat "$dest/apt/update.log" >&2
      exit 1
    }
    updated=yes
  fi
}

# The exact version when the archive still serves it; otherwise the newest
# Debian revision of the same upstream version (a security update that
# replaced it), said aloud.
downloadSource() {  # SOURCE VERSION
  local source=$1 version=$2 upstream candidates candidate
  upstream=${version%-*}
  candidates=$(apt-cache "${aptOptions[@]}" showsrc "$source" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u | while read -r v; do
      if [ "$v" = "$version" ]; then echo "0 $v"; elif [ "${v%-*}" = "$upstream" ]; then echo "1 $v"; fi
    done | sort -k1,1n -k2,2Vr | cut -d' ' -f2)
  for candidate in $candidates; do
    if (cd "$downloads" && apt-get "${aptOptions[@]}" source --download-only "$source=$candidate" \
          >"$downloads/$source.log" 2>&1); then
      if [ "$candidate" != "$version" ]; then
        echo "fetch-debian-sources: $source $version is no longer served; using $candidate" >&2
      fi
      echo "$candidate"
      return 0
    fi
  done
  echo "fetch-debian-sources: no source of $source $upstream to be had" >&2
  cat "$downloads/$source.log" >&2 2>/dev/null || true
  return 1
}

for devPackage in "$@"; do
  read -r source version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$devPackage")
  if [ -f "$dest/src/$source.version" ] && [ "$(head -1 "$dest/src/$source.version")" = "$version" ]; then
    continue
  fi
  # Already fetched files are used again; apt checks them as if new.
  updateIndex
  got=$(downloadSource "$source" "$version")
  dsc=$downloads/${source}_${got#*:}.dsc
  rm -rf "$dest/src/$source"
  # The maintainers' own signatures go unchecked (their keys are not
  # here); the archive's signature over the index already vouches for them.
  dpkg-source -x "$dsc" "$dest/src/$source" >"$dest/src/$source.log" 2>&1 || {
    cat "$dest/src/$source.log" >&2
    exit 1
  }
  rm -f "$dest/src/${source}_"*.orig.tar.*
  printf '%s\n%s\n' "$version" "$got" >"$dest/src/$source.version"
  echo "fetch-debian-sources: $source $got unpacked"
done
