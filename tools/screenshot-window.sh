#!/usr/bin/env bash
# Builds the program and takes a screenshot of the main window showing a document (a generated 3-page
# OFD unless one is given), under a virtual X server with a window manager (for the title bar and the
# maximized window). The terms of use count as accepted in the private working folder it runs in.
# Usage: tools/screenshot-window.sh [output.png, default build/window.png] [document.ofd|.pdf]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/window.png}")
document=${2:+$(realpath -e "$2")}
build="$root/build/normal"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fennick fennick_ofdsample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$document" ]; then
  document="$work/sample.ofd"
  "$build/tools/ofdview/fennick_ofdsample" "$document"
fi
mkdir -p "$work/profiles"
printf '[General]\nuse=1\n' >"$work/profiles/settings.ini"
mkdir -p "$(dirname "$out")"
cd "$work"
export XDG_RUNTIME_DIR="$work"
xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
  openbox & wm=$!
  "$1" "$2" & pid=$!
  # Wait for the window (at most 20 s), then give the pages time to arrive.
  i=0
  while [ $i -lt 40 ] && ! xwininfo -root -tree | grep -q "\"Fennick\""; do sleep 0.5; i=$((i + 1)); done
  sleep 5
  import -window root "$3"
  kill $pid $wm; wait $pid || true
' sh "$build/reader/fennick" "$document" "$out"
echo "$out"
