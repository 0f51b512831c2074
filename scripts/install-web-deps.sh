#!/usr/bin/env bash
# Installs the web page's npm packages (platform_web/package-lock.json): the music worklet's library and
# the browser test's DevTools client, unless the installed ones already match the lock file.
set -euo pipefail
web=$(cd "$(dirname "$0")/../platform_web" && pwd)
stamp="$web/node_modules/.package-lock.json"
if [[ -f "$stamp" && ! "$web/package-lock.json" -nt "$stamp" ]]; then
  exit 0
fi
(cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
