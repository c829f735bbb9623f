#!/usr/bin/env bash
# Fetches Debian source packages, for the builds that can't use the machine's
# own libraries (other platforms). The machine's Debian source gets a deb-src
# twin in a sources file of our own, so nothing of the machine's is edited.
#   tools/debian-source.sh DIR PACKAGE...   unpacks each package's source in DIR
#                                           (once; later runs reuse it) and prints
#                                           one line per package: NAME VERSION PATH
#   tools/debian-source.sh --versions PACKAGE...  only the NAME VERSION lines
set -euo pipefail

list=/etc/apt/sources.list.d/zephra-deb-src.sources
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

ensure_list() {
  if [ ! -f "$list" ]; then
    local src
    src=$(ls /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$src" ] || { echo "debian-source: no /etc/apt/sources.list.d/debian.sources to copy" >&2; exit 1; }
    # Same URIs, suites, components and keys; only the type changes.
    sed -e 's/^Types:.*/Types: deb-src/' "$src" | $sudo tee "$list" >/dev/null
  fi
  # Lists of sources are fetched once; apt keeps them with the others.
  if ! apt-cache showsrc "$1" 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -qq -o Dir::Etc::sourcelist="$list" -o Dir::Etc::sourceparts=- \
      -o APT::Get::List-Cleanup=0 >&2
  fi
  command -v dpkg-source >/dev/null || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq dpkg-dev >&2
}

version_of() { # the version apt-get source would fetch: the highest one listed
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' |
    sort -u | while read -r v; do echo "$v"; done |
    python3 -c 'import sys,subprocess,functools
vs=[l.strip() for l in sys.stdin if l.strip()]
cmp=lambda a,b: 0 if a==b else (-1 if subprocess.run(["dpkg","--compare-versions",a,"lt",b]).returncode==0 else 1)
print(sorted(vs,key=functools.cmp_to_key(cmp))[-1])'
}

if [ "${1:-}" = --versions ]; then
  shift
  ensure_list "$1"
  for p in "$@"; do echo "$p $(version_of "$p")"; done
  exit 0
fi

dir=${1:?usage: debian-source.sh DIR PACKAGE...}; shift
ensure_list "$1"
mkdir -p "$dir"
for p in "$@"; do
  v=$(version_of "$p")
  up=${v#*:}; up=${up%-*}          # upstream part: epoch and Debian revision dropped
  dest="$dir/$p-$v"
  if [ ! -f "$dest/.unpacked" ]; then
    rm -rf "$dest" "$dir/dl-$p"
    mkdir -p "$dir/dl-$p"
    (cd "$dir/dl-$p" && apt-get source -qq "$p=$v" >&2)
    found=$(find "$dir/dl-$p" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ -n "$found" ] || { echo "debian-source: $p $v did not unpack" >&2; exit 1; }
    mv "$found" "$dest"
    rm -rf "$dir/dl-$p"
    touch "$dest/.unpacked"
  fi
  echo "$p $v $dest"
done
