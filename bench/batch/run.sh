#!/usr/bin/env bash
# Batch throughput: a plan of 8 variants (4 colours × 2 phones) of the turning
# phone at 360p, 1 s at 30 fps, rendered by pravelin-batch with 1, 2 and 4
# exports at a time, then the same plan through a single-node Slurm cluster on
# loopback (as many tasks at a time as the node has CPUs). Prints wall time,
# speed-up, CPU used (cores) and, for Slurm, the scheduler's overhead per job
# (its wall time minus the local run's with 4 at a time, per job).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
batch=${BATCH_BIN:-build/native/batch/pravelin-batch}

source bench/lib.sh
bench_require_built "$batch"
bench_workdir
stop_cluster() { native/batch/tests/slurm-cluster.sh stop "$work/slurm"; }
bench_on_exit stop_cluster
bench_start_acervo
export HOME="$work/home" PRAVELIN_API_BASE="$api" PRAVELIN_READY_TIMEOUT_MS=300000 PRAVELIN_BIN="$root/build/shell/pravelin"
unset DISPLAY
mkdir -p "$HOME"
cp examples/telefone-girando.pravelin "$work/base.pravelin"
ffmpeg -v error -f lavfi -i color=c=white:s=96x208 -frames:v 1 "$work/tela.png"
plan() { # folder
  cat >"$work/$1.json" <<JSON
{"project": "base.pravelin", "duration": 1,
 "output": {"folder": "$1", "name": "{model}-{color}.mov", "format": "prores", "height": 360, "fps": 30},
 "variants": [
  {"modelId": "iphone-17-pro", "color": "Laranja-cósmico", "screen": "tela.png"},
  {"modelId": "iphone-17-pro", "color": "Azul-intenso", "screen": "tela.png"},
  {"modelId": "iphone-17-pro", "color": "Prateado", "screen": "tela.png"},
  {"modelId": "galaxy-s25", "color": "Verde Menta", "screen": "tela.png"},
  {"modelId": "galaxy-s25", "color": "Azul Marinho", "screen": "tela.png"},
  {"modelId": "galaxy-s25", "color": "Azul Gelo", "screen": "tela.png"},
  {"modelId": "galaxy-s25", "color": "Prata", "screen": "tela.png"},
  {"modelId": "iphone-18-pro", "color": "Bordô", "screen": "tela.png"}
 ]}
JSON
}
echo "batch of 8 variants, 360p 30 fps 1 s, $(nproc) cores; load before: $(uptime)"
base=
for n in 1 2 4; do
  plan "local-$n"
  /usr/bin/time -q -f "%e %U %S" -o "$work/time-$n" "$batch" "$work/local-$n.json" --jobs "$n" >/dev/null 2>&1 || true
  read -r wall user sys <"$work/time-$n"
  base=${base:-$wall}
  ok=$(grep -c '"status":"ok"' "$work/local-$n/resumo.jsonl" || true)
  awk -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v b="$base" -v ok="$ok" \
    'BEGIN { printf "local, %d at a time: %7.1f s  speed-up %.2fx  CPU %.2f cores  %d/8 ok\n", n, w, b / w, (u + s) / w, ok }'
  [ "$n" = 4 ] && local4=$wall
done

eval "$(native/batch/tests/slurm-cluster.sh start "$work/slurm")"
plan cluster
start=$(date +%s.%N)
"$batch" "$work/cluster.json" --slurm >/dev/null
while [ -n "$(squeue -h)" ]; do sleep 1; done
wall=$(echo "$(date +%s.%N) - $start" | bc)
ok=$(grep -c '"status":"ok"' "$work/cluster/resumo.jsonl" || true)
awk -v w="$wall" -v l="$local4" -v ok="$ok" \
  'BEGIN { printf "slurm (1 node, 8 tasks + join): %7.1f s  overhead per job vs local ×4: %.1f s  %d/8 ok\n", w, (w - l) / 9, ok }'
echo "load after: $(uptime)"
