# Shared by run-short.sh and run-long.sh (sourced): where things are, building
# the targets, and running the big generated inputs once through each.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
# WAVEDESK_FUZZ_BUILD: the build folder (default build/fuzz of this tree).
build=${WAVEDESK_FUZZ_BUILD:-$repo/build/fuzz}
targets=(settings_fuzz parse_number_fuzz frequency_text_fuzz scpi_fuzz scope_answer_fuzz instance_name_fuzz
  setup_file_fuzz command_line_fuzz frequency_list_fuzz http_request_fuzz)

binary() { echo "$build/tests/fuzz/$1"; }
dictionary() { echo "$here/${1%_fuzz}.dict"; }

# Configures the fuzz preset into $build when it is not configured yet, then
# builds the targets; the compiler's output shows only when something fails.
build_targets() {
  mkdir -p "$build"
  local log="$build/fuzz-build.log"
  if { [ -f "$build/build.ninja" ] || cmake --preset fuzz -S "$repo" -B "$build"; } >"$log" 2>&1 &&
     cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >>"$log" 2>&1; then
    return 0
  fi
  cat "$log" >&2
  echo "building the fuzz targets failed" >&2
  return 1
}

# Lines of megabytes are written at run time, not committed: each such file
# runs once through its target.
run_long_inputs() {
  local dir="$build/long-inputs"
  /usr/bin/python3 "$here/make_long_inputs.py" "$dir"
  local target
  for target in "${targets[@]}"; do
    echo "-- $target: the generated long inputs"
    "$(binary "$target")" -timeout=60 -rss_limit_mb=4096 -artifact_prefix="$build/findings/$target-" \
      "$dir/$target"/* >"$build/$target-long-inputs.log" 2>&1 || {
      cat "$build/$target-long-inputs.log" >&2
      echo "$target failed on a generated long input (see above)" >&2
      return 1
    }
  done
}
