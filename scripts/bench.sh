#!/usr/bin/env bash
# Runs every benchmark script (scripts/bench-*.sh) in turn and prints their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for script in "$root"/scripts/bench-*.sh; do
  echo "== $(basename "$script" .sh)"
  "$script"
done
