#!/usr/bin/env bash
# Generates a 3-page OFD file, shows it with fennick_ofdview on a virtual X screen and saves a
# picture of the screen. Usage: tools/ofdview/screenshot.sh [BUILD_DIR] [OUTPUT.png]
# (defaults build/normal and BUILD_DIR/ofdview.png). Needs xvfb-run and ImageMagick's import.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build/normal}")"
out="$(realpath -m "${2:-$build/ofdview.png}")"
tools="$build/tools/ofdview"
# Tall enough for three A4 pages at 100 % with their gaps: every page is seen at once.
width=1000
height=3420

for program in fennick_ofdsample fennick_ofdview; do
  [ -x "$tools/$program" ] || { echo "missing $tools/$program: build the project first" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tools/fennick_ofdsample" "$work/sample.ofd"

# Inside the virtual screen: start the viewer, wait for its "loaded" line, let it paint, take the picture.
xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash -c '
  viewer="$1"; file="$2"; size="$3"; log="$4"; shot="$5"
  "$viewer" "$file" "$size" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q "^loaded" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  status=1
  if grep -q "^loaded" "$log"; then
    sleep 1
    import -window root "$shot" && status=0
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit "$status"
' bash "$tools/fennick_ofdview" "$work/sample.ofd" "${width}x${height}" "$work/viewer.log" "$out" || {
  echo "no picture taken; the viewer said:" >&2
  cat "$work/viewer.log" >&2
  exit 1
}
echo "$out"
