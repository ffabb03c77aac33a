#!/usr/bin/env bash
# Turntable pictures: the time to draw one live strip (24 frames) in Chromium with software
# WebGL, the first paint of the catalogue tab with every model tile, and the time the build
# takes to draw the whole shipped set (forced, into a scratch folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f ui/dist/index.html ] || { echo "build the interface first (scripts/build.sh)"; exit 1; }
[ -f library/models/iphone-17-pro.glb ] || { echo "generate the model library first (acervo/generate.sh)"; exit 1; }
(cd ui && node ../bench/turntables/bench.mjs)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
start=$(date +%s.%N)
(cd ui && node_modules/.bin/tsx tools/turntables/generate.ts "$scratch" | tail -1)
end=$(date +%s.%N)
printf 'shipped set (%s pictures): %.1f s\n' "$(find "$scratch" -name '*.webp' | wc -l)" "$(echo "$end - $start" | bc)"
