#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (-fsanitize=fuzzer,address,undefined;
# clang is installed from Debian when missing) in build/fuzz, makes their seed corpora from the test
# fixtures, and runs each target for the given number of seconds (default 60). Prints each target's
# executions and every crash with the path of its reproducer; fails when any target crashed. A
# reproducer belongs in tests/fuzz/reproducers/<target>/ once its fault is mended: every build
# replays it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh" --fuzz

dir="$root/build/fuzz"
targets=(fuzz_seal fuzz_signedvalue fuzz_packagexml fuzz_zip fuzz_verifypdf
         fuzz_certificate fuzz_pkcs12 fuzz_pkcs7 fuzz_timestamp fuzz_csr)
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFENNICK_FUZZ=ON >/dev/null
cmake --build "$dir" -j "${FENNICK_JOBS:-$(nproc)}" --target fuzz_seeds "${targets[@]}"

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0

seeds="$dir/fuzz-seeds"
rm -rf "$seeds"
"$dir/tests/fuzz/fuzz_seeds" "$seeds"

failed=0
for target in "${targets[@]}"; do
  corpus="$dir/fuzz-corpus/$target"
  crashes="$dir/fuzz-crashes/$target"
  mkdir -p "$corpus" "$crashes"
  log="$dir/fuzz-logs/$target.log"
  mkdir -p "$(dirname "$log")"
  before=$(find "$crashes" -type f | sort)
  inputs=("$corpus" "$seeds/$target")
  [ -d "$root/tests/fuzz/reproducers/$target" ] && inputs+=("$root/tests/fuzz/reproducers/$target")
  status=0
  "$dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "${inputs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$target: ${runs:-?} executions in $seconds s, exit $status"
  new=$(comm -13 <(echo "$before") <(find "$crashes" -type f | sort))
  if [ "$status" -ne 0 ] || [ -n "$new" ]; then
    failed=1
    [ -n "$new" ] && echo "$new" | sed 's/^/  reproducer: /'
    grep -m1 -E "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log" | sed 's/^/  /' || true
    echo "  log: $log"
  fi
done
exit "$failed"
