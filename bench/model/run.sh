#!/usr/bin/env bash
# The web core's hot paths: evaluation of a heavy project per frame, and the memory held by a full
# undo history. Prints microseconds per evaluation and megabytes retained by 100 undo steps.
set -euo pipefail
cd "$(dirname "$0")/../.."
tsx=ui/node_modules/.bin/tsx
[ -x "$tsx" ] || { echo "install the web packages first (make setup)"; exit 1; }
exec "$tsx" --expose-gc bench/model/bench.ts
