#!/usr/bin/env bash
# Configures and builds the given presets (default: host and win32); prints
# the compiler's output only when something goes wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(host win32)
mkdir -p build
# On a terminal, one line that says how far the build is, written over as
# it goes ("building win32: 12 of 180"); elsewhere nothing.
progress() {
  if [ -t 2 ]; then
    local line
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
        printf '\r\033[Kbuilding %s: %s of %s' "$preset" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
      fi
    done
    printf '\r\033[K' >&2
  else
    cat >>"$log"
  fi
}
for preset in "${presets[@]}"; do
  log="build/$preset.log"
  [ -t 2 ] && printf '\r\033[Kconfiguring %s' "$preset" >&2
  if { [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset"; } >"$log" 2>&1 &&
     cmake --build --preset "$preset" -j "$(nproc)" 2>&1 | progress; then
    grep -E "warning:" "$log" || true
  else
    cat "$log" >&2
    echo "build of $preset failed" >&2
    exit 1
  fi
done
