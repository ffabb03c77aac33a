#!/usr/bin/env bash
# Render-only time per exported frame in the real shell at 1920 x 1080, 60 fps,
# in the export mode against the reference mode (PRAVELIN_RENDER_REFERENCE=1),
# for a one-device example and the four-device one (target: ratio <= 0.5),
# and the ProRes and MP4 export times over the export mode's render-only time.
set -euo pipefail
cd "$(dirname "$0")/../.."
pravelin=${PRAVELIN_BIN:-build/shell/pravelin}
source bench/lib.sh
bench_require_built "$pravelin"
fps=${FPS:-60}
bench_workdir
bench_start_acervo
home=$work/home
mkdir -p "$home"

# run PROJECT FORMAT OUT REFERENCE -> the export loop's milliseconds, as the page logs them.
run() {
  local log=$work/run.log ms
  if ! HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_CONFIG_HOME=$home/.config PRAVELIN_API_BASE=$api PRAVELIN_NON_UNIQUE=1 PRAVELIN_CONSOLE=1 \
    PRAVELIN_RENDER_REFERENCE=$4 xvfb-run -a -s "-screen 0 1920x1200x24" "$pravelin" "$1" \
    --export "$3" --format "$2" --height 1080 --fps "$fps" >"$log" 2>&1; then
    echo "$2 export of $1 failed:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  ms=$(grep -ao '\[exportação\] [0-9]* quadros em [0-9]* ms' "$log" | tail -n1 | awk '{print $5}')
  [ -n "$ms" ] || { echo "no timing line in the shell's output" >&2; tail -n 20 "$log" >&2; exit 1; }
  echo "$ms"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "export 1920x1080 at $fps fps; $(nproc) cores, load: $(uptime | sed 's/.*load average: //')"
for example in telefone-girando familia-gradiente; do
  project=examples/$example.pravelin
  run "$project" render-only "$work/none" 0 >/dev/null # warm the model cache
  reference=$(run "$project" render-only "$work/none" 1)
  fast=$(run "$project" render-only "$work/none" 0)
  prores=$(run "$project" prores "$work/a.mov" 0)
  mp4=$(run "$project" mp4 "$work/a.mp4" 0)
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/a.mov")
  echo "$example ($frames frames):"
  echo "  render only, reference: ${reference} ms ($(awk -v m="$reference" -v f="$frames" 'BEGIN {printf "%.0f", m / f}') ms/frame)"
  echo "  render only, export:    ${fast} ms ($(awk -v m="$fast" -v f="$frames" 'BEGIN {printf "%.0f", m / f}') ms/frame), ratio $(ratio "$fast" "$reference") (target <= 0.5)"
  echo "  ProRes: ${prores} ms, ratio to render only $(ratio "$prores" "$fast")"
  echo "  MP4:    ${mp4} ms, ratio to render only $(ratio "$mp4" "$fast")"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
