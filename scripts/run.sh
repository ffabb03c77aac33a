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

# The local model service (acervo), unless PRAVELIN_API_BASE points elsewhere
# or one already answers on its address; it stops when Pravelin exits.
listening() { (exec 3<>/dev/tcp/127.0.0.1/47180) 2>/dev/null; }
if [ -z "${PRAVELIN_API_BASE:-}" ] && [ -x build/acervo/acervo ] && ! listening; then
  build/acervo/acervo --library library >/dev/null 2>build/acervo.log &
  acervo_pid=$!
  trap 'kill "$acervo_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do listening && break; sleep 0.1; done
  echo "run: model service on http://127.0.0.1:47180 (log: build/acervo.log)"
fi

# Pravelin itself; extra arguments (a project file, --export …) pass through.
status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/shell/pravelin "$@" || status=$?
else
  echo "run: no display; opening Pravelin on a virtual one (xvfb-run)"
  xvfb-run -a -s "-screen 0 1920x1200x24" build/shell/pravelin "$@" || status=$?
fi
exit $status
