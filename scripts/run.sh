#!/usr/bin/env bash
# Installs what is missing, builds the program in build/normal and starts it, with an optional
# document to open. Without a display it runs under a virtual X server.
# Usage: scripts/run.sh [document.ofd]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/normal" -j "$(nproc)" --target fennick
program="$root/build/normal/reader/fennick"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
fi
exec "$program" "$@"
