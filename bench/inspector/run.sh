#!/usr/bin/env bash
# Drags the "Escala" field of the inspector on a 12-device project with 200 keys on every track,
# in Chromium: per display frame, the time from the field's store update to React's commit
# (median and 95th percentile, target under 4 ms), and how many number fields each commit ran.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/inspector/bench.mjs
