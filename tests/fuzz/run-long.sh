#!/usr/bin/env bash
# A longer fuzzing run: each target for SECONDS (default 600) in WORKERS
# parallel processes (default half the cores), libFuzzer's fork mode, inputs
# up to 64 KiB. The corpus it grows stays in build/fuzz/work-long/<target>
# across runs; findings go to build/fuzz/findings/.
#   tests/fuzz/run-long.sh [SECONDS [WORKERS]]
# To keep new inputs that widen coverage in the committed seeds:
#   build/fuzz/tests/fuzz/TARGET -merge=1 tests/fuzz/corpus/TARGET build/fuzz/work-long/TARGET
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"
seconds=${1:-600}
workers=${2:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}

build_targets
mkdir -p "$build/findings"
run_long_inputs
status=0
for target in "${targets[@]}"; do
  work="$build/work-long/$target"
  mkdir -p "$work"
  log="$build/$target-long.log"
  echo "-- $target: $seconds s in $workers processes (log $log)"
  if ! (cd "$build" && "$(binary "$target")" -fork="$workers" -max_total_time="$seconds" -max_len=65536 \
        -timeout=10 -dict="$(dictionary "$target")" -artifact_prefix="$build/findings/$target-" \
        -print_final_stats=1 "$work" "$here/corpus/$target") >"$log" 2>&1; then
    echo "$target: finding, see $log and $build/findings/" >&2
    status=1
  fi
  # The last status line gives the total number of executions.
  grep -E "^#[0-9]+" "$log" | tail -n 1 || true
done
exit $status
