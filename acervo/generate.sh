#!/usr/bin/env bash
# Generates the model library into library/ from the device catalog:
# models/<id>.glb, simple-universal.glb (embedded in the shell) and the
# factory wallpapers. Each half is skipped while the digest of its inputs
# matches the stamp left by the last successful run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=library
tsx=ui/node_modules/.bin/tsx
mkdir -p "$out"

digest() {
  # Every input file's content and name, in a stable order.
  find "$@" -type f \( -name '*.ts' -o -name '*.json' -o -name '*.sh' \) ! -name '*.test.ts' -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}

common=(ui/model/catalog ui/package-lock.json acervo/generate.sh)
models_inputs=("${common[@]}" ui/tools/library)
wallpaper_inputs=("${common[@]}" ui/tools/library/wallpapers.ts)
models_digest=$(digest "${models_inputs[@]}")
wallpapers_digest=$(digest "${wallpaper_inputs[@]}")

flags=()
if [ "$(cat "$out/.models-stamp" 2>/dev/null)" != "$models_digest" ] ||
  [ ! -f "$out/simple-universal.glb" ]; then
  flags+=(--models)
fi
if [ "$(cat "$out/.wallpapers-stamp" 2>/dev/null)" != "$wallpapers_digest" ]; then
  flags+=(--wallpapers)
fi
if [ ${#flags[@]} -eq 0 ]; then
  echo "acervo: library up to date"
  exit 0
fi

"$tsx" ui/tools/library/generate.ts "$out" "${flags[@]}"
case " ${flags[*]} " in *" --models "*) echo "$models_digest" >"$out/.models-stamp" ;; esac
case " ${flags[*]} " in *" --wallpapers "*) echo "$wallpapers_digest" >"$out/.wallpapers-stamp" ;; esac
