#!/usr/bin/env bash
# The web bundle of a built site (scripts/web-dist.sh): named by the version, one folder inside holding
# the site and HOSTING.md, the same bytes when packed twice; unpacked into WORK for the browser test.
#
# usage: web_dist_test.sh SOURCE_DIR SITE WORK
set -euo pipefail
root=$1 site=$2 work=$3
version=$(head -n 1 "$root/VERSION")
name="kestle2-web-$version"
rm -rf "$work"
mkdir -p "$work/again"
fail() { echo "FAIL $*"; echo "0 passed, 1 failed"; exit 1; }

bundle=$("$root/scripts/web-dist.sh" "$site" "$work")
[[ $bundle == "$work/$name.tar.gz" ]] || fail "the bundle is named $name.tar.gz: $bundle"
again=$("$root/scripts/web-dist.sh" "$site" "$work/again")
cmp -s "$bundle" "$again" || fail "the bundle packed twice is the same bytes"
tar -tzf "$bundle" > "$work/contents"
grep -v "^$name/" "$work/contents" && fail "everything in the bundle is inside $name/"
grep -q "^$name/recorded" "$work/contents" && fail "the browser test's recordings stay out of the bundle"
tar -xzf "$bundle" -C "$work"
for file in index.html kestle.js kestle.wasm kestle-page.js kestle-music.worklet.js libopenmpt.worklet.js \
            kestle.css HOSTING.md data/SYSTEM.VFN data/kestle.003 data/ZT-KEL.S3M data/chapters-windowed.csv \
            data/song-rows.csv licences/libopenmpt-LICENSE.txt kestle-sw.js kestle.webmanifest icons/icon-192.png \
            icons/icon-512.png icons/product.png; do
  [[ -f "$work/$name/$file" ]] || fail "the bundle holds $file"
done
grep -q "application/wasm" "$work/$name/HOSTING.md" || fail "HOSTING.md names the MIME type of .wasm"
grep -q "Version $version" "$work/$name/index.html" || fail "the page names version $version"
# The service worker keeps every file of the site but itself and HOSTING.md, under a digest of their contents.
kept=$(grep -o "^const FILES = \[.*\];" "$work/$name/kestle-sw.js" | grep -o "'[^']*'" | tr -d "'" | LC_ALL=C sort)
present=$(cd "$work/$name" && find . -type f ! -name kestle-sw.js ! -name HOSTING.md | sed 's|^\./||' | LC_ALL=C sort)
[[ "$kept" == "$(LC_ALL=C sort <<< "$present")" ]] || fail "the service worker keeps every file of the site: $(diff <(echo "$kept") <(echo "$present") | head -5)"
grep -Eq "^const BUNDLE = '[0-9a-f]{16}';" "$work/$name/kestle-sw.js" || fail "the service worker names its bundle by a digest"
grep -q "application/manifest+json" "$work/$name/HOSTING.md" || fail "HOSTING.md names the MIME type of the manifest"
echo "PASS the bundle unpacks into the site with HOSTING.md"
echo "1 passed, 0 failed"
