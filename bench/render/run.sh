#!/usr/bin/env bash
# 60 frames of a three-device scene at 1920 x 1080 through the frame renderer in
# Chromium (software WebGL): milliseconds per frame for posing, rendering and
# read-back; the frame renderer's cost over a bare renderer.render of the same
# scene; and how many frames the live viewport draws while nothing changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f ui/dist/index.html ] || { echo "build the interface first (scripts/build.sh)"; exit 1; }
[ -f library/models/iphone-17-pro.glb ] || { echo "generate the model library first (acervo/generate.sh)"; exit 1; }
cd ui && exec node ../bench/render/bench.mjs
