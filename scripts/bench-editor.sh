#!/usr/bin/env bash
# Builds the editor benchmark and prints its figures: a generated 200-page OFD package opened as an
# editable document (page images written as PNG), against the reader's load of it plus Qt writing
# 200 page-size PNGs in the same run, with the conversion's peak memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_editor_open
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/editor-modules/bench_editor_open"
