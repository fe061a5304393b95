#!/bin/sh
# Runs the end-to-end tests of wavedesk.exe under Wine and prints pytest's
# summary; extra arguments go to pytest (e.g. -k first_start, -x, -v).
# WAVEDESK_EXE names the program (default: build/win32/wavedesk.exe of this
# tree); WAVEDESK_E2E_KEEP=1 keeps the Wine prefix and logs after the run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
export WAVEDESK_EXE="${WAVEDESK_EXE:-$repo/build/win32/wavedesk.exe}"
export PYTHONDONTWRITEBYTECODE=1
cd "$here"
exec /usr/bin/python3 -m pytest "$here" "$@"
