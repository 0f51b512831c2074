#!/usr/bin/env bash
# Builds the show's web page: BUILD_DIR for Emscripten's build, SITE for the page with everything it
# downloads, DATA the forged data to package with it (without DATA, only the program is built into SITE).
set -euo pipefail
build=$1
site=$2
data=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Emscripten finds its JavaScript parser (acorn) among the system's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
[[ -d "$here/node_modules/chiptune3" ]] || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  emcmake cmake -S "$here" -B "$build" -G Ninja -DKESTLE_WEB_OUT="$(realpath -m "$site")" > /dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
if [[ -n "$data" ]]; then
  "$here/assemble-site.sh" "$site" "$data"
fi
