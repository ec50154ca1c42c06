#!/usr/bin/env bash
# Installs what is missing, builds the program in build/normal and starts it, with an optional
# document to open. Without a display it says so and runs under a virtual X server.
# Usage: scripts/run.sh [document.ofd]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/normal" -j "$(nproc)" --target fennick
program="$root/build/normal/reader/fennick"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
No display: the reader runs on a virtual screen (xvfb-run) where its window cannot be seen, and
questions such as the first-run agreement wait there unanswered. To see the window, run this
script in a desktop session (DISPLAY or WAYLAND_DISPLAY set), or over ssh with X forwarding (ssh -X).
EOF
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
fi
exec "$program" "$@"
