#!/usr/bin/env bash
# Packs a built web site (make web, or the test build's web.build) with HOSTING.md into
# OUT/kestle2-web-VERSION.tar.gz, one folder kestle2-web-VERSION/ inside, VERSION from the file VERSION.
# The same sources make the same bytes: names sorted, owner, group and times fixed. Prints the tarball's path.
#
# usage: scripts/web-dist.sh SITE OUT
set -euo pipefail
site=$(realpath "$1")
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(head -n 1 "$root/VERSION")
name="kestle2-web-$version"
for file in index.html kestle.js kestle.wasm kestle-page.js kestle-sw.js libopenmpt.worklet.js data/SYSTEM.VFN; do
  [[ -f "$site/$file" ]] || { echo "web-dist: $site has no $file: build the page first (make web)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestle2-web.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/$name"
# What the browser test records beside the page stays behind.
(cd "$site" && tar --exclude=./recorded -cf - .) | tar -xf - -C "$work/$name"
cp "$root/packaging/web/HOSTING.md" "$work/$name/"
find "$work/$name" -type d -exec chmod 755 {} +
find "$work/$name" -type f -exec chmod 644 {} +

when=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
mkdir -p "$out"
tar --sort=name --mtime="@$when" --owner=0 --group=0 --numeric-owner -C "$work" -cf - "$name" \
  | gzip -9n > "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
