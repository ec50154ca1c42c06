#!/usr/bin/env bash
# Builds the benchmarks and prints the reader figures: the text lines of a 500-page document turned
# into drawing records, against bare QPainterPath::addText of the same characters and fonts; then the
# whole load of generated 50-, 500- and 2,000-page packages by the loader thread alone, in the main
# window, and the floor of extracting and parsing them (three interleaved runs each, a few minutes),
# and the same at 500 pages with a background template on every page; last, a 500-page package
# opened in a document tab and every page painted at 96 dpi through its scene, against mutool
# drawing a vector PDF of the same pages at 96 dpi; and the seal checks of a 500-page package with 1,
# 10 and 50 seals against one digest pass over it, with the issuer downloads counted.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_text_conversion bench_ofd_load bench_tab_render bench_seal_load || exit 1
# Every benchmark runs; the script fails at the end when any of them missed a target.
status=0
for bench in bench_text_conversion bench_ofd_load bench_tab_render bench_seal_load; do
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/$bench" || status=1
done
exit "$status"
