#!/usr/bin/env bash
# Recorded sites: recording time against video length, and frame-serving time while scrubbing.
set -euo pipefail
cd "$(dirname "$0")/../.."
node bench/sites/bench.mjs
