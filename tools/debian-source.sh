#!/usr/bin/env bash
# Fetches Debian source packages, for the builds that can't use the machine's
# own libraries (Windows, the browser).
#   tools/debian-source.sh --versions PACKAGE...  prints NAME VERSION, a line each
#   tools/debian-source.sh DIR PACKAGE...         unpacks each source in DIR (once;
#                                                 later runs reuse it) and prints
#                                                 NAME VERSION PATH, a line each
#
# The source archives are the ones that match whatever apt is configured with
# (one-line entries in sources.list, deb822 .sources files of any name, deb-src
# lines or not): apt itself lists its configured archives, and each becomes a
# deb-src line in a private apt state under the cache folder, with lists of its
# own. Nothing of the machine's apt (its sources, its lists) is edited.
#   ZEPHRA_CACHE  the cache folder (default /var/cache/zephra)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/setup-lib.sh"
me=debian-source

[ $# -ge 2 ] || die "usage: debian-source.sh --versions PACKAGE... | DIR PACKAGE..."
command -v dpkg-source >/dev/null || die "dpkg-source is missing (apt-get install dpkg-dev)"

state=$(cache_dir)/apt-source
own_dir "$state"
mkdir -p "$state/lists/partial" "$state/archives/partial"
apt_opts=(-o "Dir::Etc::sourcelist=$state/sources.list" -o Dir::Etc::sourceparts=-
          -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::archives=$state/archives"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)

# Every archive apt reads binary packages (or sources) from, as a deb-src line.
targets=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)') ||
  die "apt-get indextargets failed: apt cannot read its own configuration"
lines=$(awk '$1 == "deb" || $1 == "deb-src" { print "deb-src", $2, $3, $4 }' <<<"$targets" | sort -u)
[ -n "$lines" ] || die "apt lists no Debian archive (no deb lines in /etc/apt/sources.list or sources.list.d)"
if [ "$(cat "$state/sources.list" 2>/dev/null || true)" != "$lines" ]; then
  printf '%s\n' "$lines" >"$state/sources.list"
  rm -f "$state/lists/"*_Sources* "$state/fetched"
fi

newest() { # the highest of the versions on stdin
  local best="" v
  while read -r v; do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}
version_of() {
  local found
  found=$(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p') || true
  newest <<<"$found"
}

# The source lists are fetched once (and again when the configuration
# changes, or when a package is not found in them).
fetch_lists() {
  echo "$me: fetching the source lists of: $(tr '\n' ';' <"$state/sources.list")" >&2
  local log=$state/update.log
  if ! apt-get "${apt_opts[@]}" update -q >"$log" 2>&1; then
    # One archive without sources (a third party's) need not stop us; the
    # versions below say whether what we need was found.
    grep -E '^(E|W):' "$log" >&2 || tail -n 5 "$log" >&2
  fi
  touch "$state/fetched"
}
[ -f "$state/fetched" ] || fetch_lists
declare -A version
for p in "${@:2}"; do
  v=$(version_of "$p")
  if [ -z "$v" ] && [ -z "${refetched:-}" ]; then
    refetched=1
    fetch_lists
    v=$(version_of "$p")
  fi
  [ -n "$v" ] || die "no source package '$p' in the archives apt is configured with ($state/sources.list; $state/update.log)"
  version[$p]=$v
done

if [ "$1" = --versions ]; then
  for p in "${@:2}"; do echo "$p ${version[$p]}"; done
  exit 0
fi

dir=$1
mkdir -p "$dir" || die "cannot make $dir"
for p in "${@:2}"; do
  v=${version[$p]}
  dest=$dir/$p-$v
  if [ ! -f "$dest/.unpacked" ]; then
    rm -rf "$dest" "$dir/dl-$p"
    mkdir -p "$dir/dl-$p"
    log=$dir/dl-$p.log
    (cd "$dir/dl-$p" && apt-get "${apt_opts[@]}" source -q "$p=$v") >"$log" 2>&1 ||
      { tail -n 20 "$log" >&2; die "apt-get source $p=$v failed ($log)"; }
    found=$(find "$dir/dl-$p" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ -n "$found" ] || { tail -n 20 "$log" >&2; die "$p $v did not unpack ($log)"; }
    mv "$found" "$dest"
    rm -rf "$dir/dl-$p" "$log"
    touch "$dest/.unpacked"
  fi
  echo "$p $v $dest"
done
