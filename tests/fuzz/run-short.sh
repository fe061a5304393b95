#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) if needed and runs each for a short
# fixed number of runs over its committed seed corpus, after one run of each
# generated megabyte input. Exits non-zero on any finding; the input that
# caused it is kept in build/fuzz/findings/.
#   WAVEDESK_FUZZ_RUNS   runs per target (default 20000)
#   WAVEDESK_FUZZ_BUILD  build folder (default build/fuzz)
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"
runs=${WAVEDESK_FUZZ_RUNS:-20000}

build_targets
mkdir -p "$build/findings"
run_long_inputs
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder; the committed corpus is only read.
  work="$build/work-short/$target"
  rm -rf "$work" && mkdir -p "$work"
  log="$build/$target-short.log"
  echo "-- $target: $runs runs"
  if ! "$(binary "$target")" -runs="$runs" -timeout=10 -dict="$(dictionary "$target")" \
       -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
       "$work" "$here/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$target: finding (full log $log)" >&2
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$log" || true
done
