#!/usr/bin/env bash
# Configures and builds the given presets (default: host and win32); prints
# the compiler's output only when something goes wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(host win32)
mkdir -p build
for preset in "${presets[@]}"; do
  log="build/$preset.log"
  if { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset"; } >"$log" 2>&1 &&
     cmake --build --preset "$preset" -j "$(nproc)" >>"$log" 2>&1; then
    grep -E "warning:" "$log" || true
  else
    cat "$log" >&2
    echo "build of $preset failed" >&2
    exit 1
  fi
done
