#!/usr/bin/env bash
# Builds the reader benchmarks with optimisation and prints their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/bench"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON -DFENNICK_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target bench_text_conversion >/dev/null
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$dir/bench/reader/bench_text_conversion"
