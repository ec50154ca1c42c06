#!/usr/bin/env bash
# Runs every benchmark script (scripts/bench-*.sh) in turn and prints their figures, then every
# shortfall: each target a figure missed ("NOT met", "MISSED", "OVER") and each script that failed.
# Exits non-zero only at the end, when there was any.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
shortfalls=()
for script in "$root"/scripts/bench-*.sh; do
  name=$(basename "$script" .sh)
  echo "== $name"
  "$script" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  while IFS= read -r line; do
    shortfalls+=("$name: $line")
  done < <(grep -E 'NOT met|MISSED|OVER' "$log")
  [ "$status" -eq 0 ] || shortfalls+=("$name: exited with status $status")
done
if [ ${#shortfalls[@]} -eq 0 ]; then
  echo "== every target met"
  exit 0
fi
echo "== shortfalls"
printf '%s\n' "${shortfalls[@]}"
exit 1
