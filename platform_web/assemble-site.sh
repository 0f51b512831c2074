#!/usr/bin/env bash
# Puts beside the built program (SITE) what the page downloads: the page itself (naming the version), the
# show's forged data (DATA) with the product picture and icon, the chapter list and song positions the page
# seeks with (scripts/make-chapters.sh), the music worklet's library from the npm package with its
# licences, the installed page's icons; last the service worker, with the list of every file of the site
# and a digest of their contents, which names the version it keeps offline.
set -euo pipefail
site=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$site/data"
cp "$here"/page/* "$site/"
# The page names the version the programs name, from the one file that holds it.
version=$(head -n 1 "$here/../VERSION")
sed "s/@KESTLE_VERSION@/$version/g" "$here/page/index.html" > "$site/index.html"
for name in SYSTEM.VFN tavrik.fli kestle.000 kestle.001 kestle.002 kestle.003 \
            MIXOLOG.MTM THINGS.S3M NAX.S3M ZT-KEL.S3M resources/product.bmp resources/icon.png \
            chapters-windowed.csv song-rows.csv; do
  cp "$data/$name" "$site/data/"
done
cp "$here/node_modules/chiptune3/libopenmpt.worklet.js" "$site/"
mkdir -p "$site/licences"
cp "$here"/licences/*.txt "$site/licences/"
python3 "$here/make-icons.py" "$data/resources/icon.png" "$data/resources/product.bmp" "$site/icons"

# The bundle: every file of the site but the worker itself (and what the browser test records there).
files=$(cd "$site" && find . -type f ! -path './recorded/*' ! -name kestle-sw.js | sed 's|^\./||' | LC_ALL=C sort)
digest=$(cd "$site" && for file in $files; do echo "$file"; sha256sum < "$file"; done | sha256sum | cut -c 1-16)
list=$(for file in $files; do printf "'%s', " "$file"; done)
sed -e "s|@BUNDLE_DIGEST@|$digest|" -e "s|@BUNDLE_FILES@|${list%, }|" "$here/page/kestle-sw.js" > "$site/kestle-sw.js"
