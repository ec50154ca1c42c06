#!/usr/bin/env bash
# Builds the benchmarks and prints the reader figures: the text lines of a 500-page document turned
# into drawing records, against bare QPainterPath::addText of the same characters and fonts; then the
# whole load of a generated 500-page package through the loader thread (five runs, several minutes),
# against extracting and parsing it alone and against bare addText of its text, and the same again
# with a background template (a form of lines and labels) on every page; last, that package
# opened in a document tab and every page rendered at 96 dpi through its scene, against mutool drawing
# the tab's printout of it at 96 dpi.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_text_conversion bench_ofd_load bench_tab_render
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_text_conversion"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_ofd_load"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_tab_render"
