#!/usr/bin/env bash
# Per-pass cost of exported frames in the real shell (WebKitGTK, software GL
# under Xvfb) at 1920 x 1080: a one-device example and the four-device one,
# every frame drawn in the reference mode and in the export mode (twice each,
# alternating), with the time, pixels and draw calls of each pass, the frame
# time ratio of the two modes (target <= 0.5) and how far the export mode's
# pictures are from the reference at the first, middle and last frames.
# FPS (default 15) sets how many frames of each 2-2.6 s example are drawn.
set -euo pipefail
cd "$(dirname "$0")/../.."
pravelin=${PRAVELIN_BIN:-build/shell/pravelin}
fps=${FPS:-15}

source bench/lib.sh
bench_require_built "$pravelin"
bench_workdir
bench_start_acervo
home=$work/home
mkdir -p "$home"

echo "render profile: 1920x1080, $fps fps, WebKitGTK + software GL under Xvfb; $(nproc) cores, load: $(uptime | sed 's/.*load average: //')"
for example in telefone-girando familia-gradiente; do
  log=$work/$example.log
  if ! HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_CONFIG_HOME=$home/.config PRAVELIN_API_BASE=$api PRAVELIN_NON_UNIQUE=1 PRAVELIN_CONSOLE=1 \
    xvfb-run -a -s "-screen 0 1920x1200x24" "$pravelin" "examples/$example.pravelin" \
    --export "$work/none" --format render-profile --height 1080 --fps "$fps" >"$log" 2>&1; then
    echo "$example: the profile run failed" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  grep -ao '\[perfil\] .*' "$log" | tail -n1 | sed 's/^\[perfil\] //' >"$work/$example.json"
  node bench/render/profile-table.mjs "$example" "$work/$example.json"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
