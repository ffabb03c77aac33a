#!/usr/bin/env bash
# Sharded headless export: the 3-device family example (the one bench/export
# uses) exported as ProRes with --workers 1, 2 and 4. Prints each run's wall
# time, its speed-up over one process, the CPU the shell processes it reaped
# used (user + system over wall time, in cores; WebKit's web processes are not
# among them), how busy the whole machine was meanwhile (from /proc/stat, other
# users included) and the machine's load before and after. HEIGHT, FPS and SECONDS override 1080, 60 and 2 (120 frames).
set -euo pipefail
cd "$(dirname "$0")/../.."
pravelin=${PRAVELIN_BIN:-build/shell/pravelin}
height=${HEIGHT:-1080}
fps=${FPS:-60}
seconds=${SECONDS_LONG:-2}

source bench/lib.sh
bench_require_built "$pravelin"
bench_workdir
bench_start_acervo
bench_family_example "$work/familia.pravelin" "$seconds"

export HOME="$work/home" PRAVELIN_API_BASE="$api" PRAVELIN_READY_TIMEOUT_MS=300000
mkdir -p "$HOME"
echo "sharded ProRes export, ${height}p ${fps} fps, $((seconds * fps)) frames, $(nproc) cores"
echo "load before: $(uptime)"
busy() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8 }' /proc/stat; }
base=
for n in 1 2 4; do
  read -r busy0 all0 < <(busy)
  /usr/bin/time -q -f "%e %U %S" -o "$work/time-$n" \
    xvfb-run -a "$pravelin" "$work/familia.pravelin" --export "$work/out-$n.mov" --format prores \
    --height "$height" --fps "$fps" --workers "$n" >"$work/result-$n" 2>/dev/null || true
  read -r busy1 all1 < <(busy)
  read -r wall user sys <"$work/time-$n"
  base=${base:-$wall}
  awk -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v b="$base" -v m="$(( (busy1 - busy0) * 100 / (all1 - all0) ))" \
    -v r="$(tail -1 "$work/result-$n" | cut -c1-60)" \
    'BEGIN { printf "workers %d: %7.1f s  speed-up %.2fx  shell CPU %.2f cores  machine busy %d %%  %s\n", n, w, b / w, (u + s) / w, m, r }'
done
echo "load after: $(uptime)"
