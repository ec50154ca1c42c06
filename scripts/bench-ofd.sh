#!/usr/bin/env bash
# Builds the benchmarks and prints the OFD package figures: extraction and whole-open (extract,
# then parse) times and peak memory against `unzip -qo` of the same generated 500-page package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_ofd_open
"$dir/bench/ofd/bench_ofd_open"
