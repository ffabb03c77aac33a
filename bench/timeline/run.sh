#!/usr/bin/env bash
# The timeline with 12 devices and 200 keys on every track (19,200 keys) in Chromium: time to
# build the row model, and main-thread time per display frame while dragging 500 selected keys
# and while playing (store update plus React commit), every row open.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f ui/dist/index.html ] || { echo "build the interface first (scripts/build.sh)"; exit 1; }
cd ui && exec node ../bench/timeline/bench.mjs
