#!/usr/bin/env bash
# Draws the pictures the interface ships (model and scene-family turntables, animation preset
# previews, the studio's pre-filtered environment) into ui/public, from the generated model
# library, with the interface's own strip renderer in headless Chromium. Skipped while the
# digest of its inputs matches the stamp left by the last successful run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=ui/public
stamp=$out/turntables/.stamp

inputs=(ui/render ui/model/catalog ui/model/presets ui/model/animation ui/tools/turntables
  ui/package-lock.json scripts/turntables.sh)
digest=$(
  {
    find "${inputs[@]}" -type f \( -name '*.ts' -o -name '*.tsx' -o -name '*.html' -o -name '*.json' -o -name '*.sh' \) \
      ! -name '*.test.ts' -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
    # The models and wallpapers themselves are summed by their generator's stamps.
    cat library/.models-stamp library/.wallpapers-stamp 2>/dev/null || true
  } | sha256sum | cut -d' ' -f1
)
if [ "$(cat "$stamp" 2>/dev/null)" = "$digest" ]; then
  echo "turntables: pictures up to date"
  exit 0
fi
rm -rf "$out/turntables" "$out/preset-previews" "$out/environment"
(cd ui && node_modules/.bin/tsx tools/turntables/generate.ts public)
echo "$digest" >"$stamp"
