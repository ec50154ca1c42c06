#!/usr/bin/env bash
# Builds the benchmarks and loads each hostile OFD file of the test fixtures through the loader (a
# page of a DOCTYPE hiding deep nesting, a quadratic entity, a PNG declaring 30000 x 30000 pixels, a
# 1 x 1 PNG in an 8000 mm box, a page of 1,000,000 text objects, an archive beyond the free space),
# one process each under /usr/bin/time -v: what the user gets, wall time and peak memory against
# 10 s and 500 MB. Then the memory one text object costs, from pages of 1 and 100,000 texts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "${FENNICK_JOBS:-6}" --target bench_hostile_load
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen
bench="$dir/bench/reader/bench_hostile_load"

# Makes the file of one kind, then loads it in a process of its own (with the free space in bytes
# given as the second argument, when given); sets seconds and kilobytes of the load.
measure() {
  local file="$runtime/$1.ofd" out="$runtime/$1.time"
  "$bench" make "$1" "$file"
  /usr/bin/time -v "$bench" load "$file" ${2:-} 2>"$out" | sed "s|$runtime/||; s/^/  /"
  rm -f "$file"
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$out")
  kilobytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$out")
}

over=0
# Beyond the free space: just the 512 MB margin free, no room for a package of a few kilobytes.
for kind in declaration-depth quadratic-entity huge-png tiny-png-huge-box million-objects beyond-free-space; do
  echo "$kind"
  free=""
  [ "$kind" = beyond-free-space ] && free=$((512 * 1024 * 1024))
  measure "$kind" "$free"
  verdict=$(awk -v s="$seconds" -v k="$kilobytes" 'BEGIN { print (s <= 10 && k <= 500 * 1024) ? "within" : "OVER" }')
  [ "$verdict" = within ] || over=1
  printf '  %.2f s, %d MB peak: %s 10 s / 500 MB\n' "$seconds" $((kilobytes / 1024)) "$verdict"
done

echo "memory per text object"
measure texts-1
small=$kilobytes
measure texts-100000
printf '  %d bytes per text object, all stages (page XML, model, drawing record, page item, rendering)\n' \
  $(((kilobytes - small) * 1024 / 99999))
exit "$over"
