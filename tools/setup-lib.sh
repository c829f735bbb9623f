# What the set-up scripts share; sourced, with $me set to the script's name.
#   die MESSAGE       one line on stderr, exit 1
#   as_root CMD...    CMD as root (through sudo when not root)
#   cache_dir         the cache folder outside the clone ($ZEPHRA_CACHE, default
#                     /var/cache/zephra), made and owned by this user if need be
#   own_dir DIR       makes DIR and gives it to this user if it is not writable
#   one_at_a_time NAME CMD...
#                     runs CMD while no other run of NAME does (two builds of
#                     one cached prefix at once would each remove what the
#                     other made): a lock in the cache folder
#   sanitized_build DIR TARGET...
#                     builds TARGETs in DIR with AddressSanitizer and
#                     UndefinedBehaviorSanitizer, the benchmarks' autopilot and
#                     the test hooks: the one build both soaks run on

die() { echo "${me:-zephra}: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    command -v sudo >/dev/null || die "needs root for: $* (run as root, or install sudo)"
    sudo "$@"
  fi
}

own_dir() {
  [ -d "$1" ] && [ -w "$1" ] && return 0
  mkdir -p "$1" 2>/dev/null || as_root mkdir -p "$1" || die "cannot make $1"
  [ -w "$1" ] || as_root chown "$(id -u):$(id -g)" "$1" || die "cannot make $1 writable"
}

cache_dir() {
  local dir=${ZEPHRA_CACHE:-/var/cache/zephra}
  own_dir "$dir"
  echo "$dir"
}

one_at_a_time() {
  local lock
  lock=$(cache_dir)/$1.lock
  shift
  exec 9>"$lock" || die "cannot open the lock $lock"
  if ! flock -n 9; then
    echo "${me:-zephra}: another run is building the same libraries; waiting for it" >&2
    flock 9 || die "cannot take the lock $lock"
  fi
  local status=0
  "$@" 9>&- || status=$?
  exec 9>&-
  return $status
}

sanitized_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_SANITIZE=ON -DZEPHRA_BENCH=ON \
    -DZEPHRA_TEST_HOOKS=ON -DZEPHRA_TESTS=OFF >/dev/null || die "cannot configure $dir"
  cmake --build "$dir" --target "$@" -j "$(nproc)" || die "cannot build $* in $dir"
}
