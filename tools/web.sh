#!/usr/bin/env bash
# Builds Zephra for the browser: a page with its script, WebAssembly and data
# in dist/web, to be served by any web server; with its web app manifest,
# icons and a service worker that keeps the page for play offline.
#   tools/web.sh                    build dist/web
#   tools/web.sh --serve [PORT]     build, then serve it on 127.0.0.1 (default port 8650)
#   tools/web.sh --full-font        carry the whole font rather than the characters the game draws
# The libraries come from tools/web-deps.sh (built once, then cached).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=""
port=8650
full_font=""
while [ $# -gt 0 ]; do
  case $1 in
    --serve) serve=1; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    --full-font) full_font=1 ;;
    *) echo "web.sh: unknown option '$1' (--serve [PORT], --full-font)" >&2; exit 2 ;;
  esac
  shift
done

bash tools/deps.sh web
. tools/setup-lib.sh
me=web.sh
prefix=$(one_at_a_time web-deps bash tools/web-deps.sh)
# Nothing of the machine's own SDL may be found; emcc's helpers need Debian's node modules.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1

font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
out=dist/web
build=build-web
mkdir -p "$build"
if [ -n "$full_font" ]; then
  font_name=ipag.ttf
  cp "$font" "$build/$font_name"
else
  # A derived font may not carry the original's name (IPA Font License, Article 3).
  font_name=zephra-gothic.ttf
  # Every source that holds a text the game or its overlays write.
  /usr/bin/python3 tools/web/subset-font.py "$font" "$build/$font_name.part" shell/*.cpp overlays/*.cpp \
    devices/input/Settings.cpp devices/Actions.cpp
  mv "$build/$font_name.part" "$build/$font_name"
fi

# Built for size: the page is downloaded before it plays.
/usr/bin/python3 tools/web/squeeze-pictures.py assets/data "$build/assets-data"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DZEPHRA_ASSET_DATA="$PWD/$build/assets-data" -DZEPHRA_TESTS=OFF \
  -DZEPHRA_WEB_PREFIX="$prefix" -DZEPHRA_FONTCONFIG=OFF -DZEPHRA_FONT_FILE="$font_name" \
  -DZEPHRA_WEB_FONT="$PWD/$build/$font_name" >/dev/null
cmake --build "$build" --target zephra_page zephra_node -j "$(nproc)"

rm -rf "$out.part"
mkdir -p "$out.part"
cp "$build"/web/index.js "$build"/web/index.wasm "$build"/web/index.data web/manifest.webmanifest "$out.part/"
cp packaging/icons/192x192/zephra.png "$out.part/icon-192.png"
cp packaging/icons/512x512/zephra.png "$out.part/icon-512.png"
# The page's modules, one concern each (web/page.js says how they meet);
# the service worker is made below, for this version.
for js in web/*.js; do [ "$js" = web/sw.js ] || cp "$js" "$out.part/"; done
# The licence text as the font package ships it.
sed -n "/^License: IPA-1$/,/^License: /{/^License: /d;s/^ \.\?//;p}" /usr/share/doc/fonts-ipafont-gothic/copyright >"$out.part/FONT-LICENSE.txt"
[ -z "$full_font" ] && cp tools/web/FONT-README.txt "$out.part/"
# The version is what is served: a new build of the same sources is the same
# version, and any change makes a new one, which the service worker of a
# player's browser installs beside the old and takes up on the next visit.
# It lists every file with the SHA-256 of its bytes, and keeps a version
# only when each file it fetches is that version's.
files=$(cd "$out.part" && ls | LC_ALL=C sort)
version=$({ (cd "$out.part" && cat $files); cat web/index.html web/sw.js; } | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" web/index.html >"$out.part/index.html"
hash() { sha256sum "$out.part/$1" | cut -c1-64; }
list=$(printf '["./", "%s"], ["index.html", "%s"]' "$(hash index.html)" "$(hash index.html)"
       for f in $files; do printf ', ["%s", "%s"]' "$f" "$(hash "$f")"; done)
sed -e "s/@VERSION@/$version/" -e "s|@FILES@|[$list]|" web/sw.js >"$out.part/sw.js"
rm -rf "$out"
mv "$out.part" "$out"
echo "web.sh: $out: $(du -sb "$out" | cut -f1) bytes" >&2

if [ -n "$serve" ]; then
  echo "Serving $out at http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
