#!/usr/bin/env bash
# Configures and builds the given presets (default: host and win32). Says
# each stage that has work to do and where its log is (build/PRESET.log): on a
# terminal as one line written over as it goes ("building win32: 12 of 180"),
# elsewhere as one plain line a stage; an up-to-date tree says nothing. When
# something goes wrong, prints the log's last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(host win32)
mkdir -p build
say() { if [ -t 2 ]; then printf '\r\033[K%s' "$1" >&2; else printf '%s\n' "$1" >&2; fi; }
# Ninja's "[12/180]" lines: the first says that the stage has work.
progress() {
  local line said=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      if [ -t 2 ]; then
        say "building $preset: ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} (log: $log)"
      elif [ "$said" -eq 0 ]; then
        say "building $preset (log: $log)"
      fi
      said=1
    fi
  done
  if [ -t 2 ]; then printf '\r\033[K' >&2; fi
}
for preset in "${presets[@]}"; do
  log="build/$preset.log"
  : >"$log"
  configured=1
  if [ ! -f "build/$preset/build.ninja" ]; then
    say "configuring $preset (log: $log)"
    cmake --preset "$preset" >>"$log" 2>&1 || configured=0
  fi
  if [ "$configured" -eq 1 ] && cmake --build --preset "$preset" -j "$(nproc)" 2>&1 | progress; then
    grep -E "warning:" "$log" || true
  else
    if [ -t 2 ]; then printf '\r\033[K' >&2; fi
    tail -n 40 "$log" >&2
    echo "build of $preset failed; the whole log: $log" >&2
    exit 1
  fi
done
