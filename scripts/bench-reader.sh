#!/usr/bin/env bash
# Builds the benchmarks and prints the reader figures: the text lines of a 500-page document turned
# into drawing records, against bare QPainterPath::addText of the same characters and fonts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_text_conversion
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_text_conversion"
