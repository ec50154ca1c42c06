#!/usr/bin/env bash
# Builds the PKI benchmark and prints Digest (SM3, 256 MB file) and Verify (10,000 SM2 signatures)
# next to "openssl dgst -sm3" and "openssl speed -seconds 3 sm2" of the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build/bench"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DFENNICK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j 6 --target bench_pki
"$dir/bench/NorbexPKI/bench_pki"
