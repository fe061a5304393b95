#!/bin/sh
# Measures wavedesk against baselines run beside it in the same run and prints
# a table of ratios; see bench/README.md.
#   bench/run.sh [--build-root DIR | --no-build] [--json PATH] [--runs N] [--clicks N]
#                [--only startup,click,idle,settings] [--profile] [--keep]
# Builds the host and win32 presets with scripts/build.sh (build/host and
# build/win32), or with --build-root configures and builds DIR/host and
# DIR/win32 of its own; --no-build uses what the chosen dirs hold.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

build_root=""
build=1
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
  esac
done
set -- "$@" --end-of-options
while [ "$1" != --end-of-options ]; do
  case "$1" in
    --build-root) build_root=$2; shift 2 ;;
    --build-root=*) build_root=${1#*=}; shift ;;
    --no-build) shift ;;
    *) set -- "$@" "$1"; shift ;;
  esac
done
shift

if [ -z "$build_root" ]; then
  host_dir=$repo/build/host
  win32_dir=$repo/build/win32
  [ "$build" = 1 ] && "$repo/scripts/build.sh" host win32
else
  mkdir -p "$build_root"
  build_root=$(cd "$build_root" && pwd)
  host_dir=$build_root/host
  win32_dir=$build_root/win32
  if [ "$build" = 1 ]; then
    for tree in host win32; do
      dir=$build_root/$tree
      log=$build_root/$tree.log
      if [ ! -f "$dir/build.ninja" ]; then
        if [ "$tree" = host ]; then
          cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1
        else
          cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-i686.cmake" >"$log" 2>&1
        fi || { cat "$log" >&2; exit 1; }
      fi
      cmake --build "$dir" -j "$(nproc)" >>"$log" 2>&1 || { cat "$log" >&2; echo "build of $dir failed" >&2; exit 1; }
    done
  fi
fi

export PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 "$here/bench.py" --host-dir "$host_dir" --win32-dir "$win32_dir" "$@"
