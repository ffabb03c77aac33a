#!/usr/bin/env bash
# Starts the local model service and opens Pravelin (under a virtual display
# when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
triple=$(cmake -P cmake/PrintTriple.cmake 2>&1)
if [ ! -x build/shell/pravelin ]; then
  echo "clipforge is built: shell/binaries/clipforge-$triple"
  echo "usage: clipforge <largura> <altura> <fps> <saida.mov>  (RGBA frames on standard input)"
  exit 0
fi

# Pravelin itself; extra arguments (a project file, --export …) pass through.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/shell/pravelin "$@"
fi
echo "run: no display; opening Pravelin on a virtual one (xvfb-run)"
exec xvfb-run -a -s "-screen 0 1920x1200x24" build/shell/pravelin "$@"
