#!/usr/bin/env bash
# Builds the PDF benchmarks and prints their figures: a generated 200-page PDF opened and every page
# rendered at scale 1 through the reader's PDF opening and render worker, and converted into PNG
# page images by the editor's PDF transform (with its peak memory), each against mutool draw at
# 72 dpi; a 2,000-page PDF in a document tab (first page painted against mutool draw of page 1, a
# jump to page 1,000, peak memory); verifypdf against pdfsig with 1, 5 and 20 signatures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_pdf_open bench_pdf_transform bench_pdf_large bench_pdf_verify
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/source/bench_pdf_open"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/editor-modules/bench_pdf_transform"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_pdf_large"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/source/bench_pdf_verify"
