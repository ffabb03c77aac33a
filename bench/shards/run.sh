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
acervo=${ACERVO_BIN:-build/acervo/acervo}
height=${HEIGHT:-1080}
fps=${FPS:-60}
seconds=${SECONDS_LONG:-2}
[ -x "$pravelin" ] && [ -x "$acervo" ] || { echo "build first (make build)"; exit 1; }

work=$(mktemp -d)
acervo_pid=
cleanup() {
  [ -n "$acervo_pid" ] && kill "$acervo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/acervo.out"
"$acervo" --host 127.0.0.1 --port 0 --library library >"$work/acervo.out" 2>/dev/null &
acervo_pid=$!
read -r api <"$work/acervo.out"

node -e '
  const fs = require("fs");
  const [src, out, seconds] = process.argv.slice(1);
  const file = JSON.parse(fs.readFileSync(src, "utf8"));
  const p = file.project;
  const gone = new Set(p.devices.slice(3).map((d) => d.id));
  p.devices = p.devices.slice(0, 3);
  p.tracks = p.tracks.filter((t) => !gone.has(t.targetId));
  for (const t of p.tracks) for (const k of t.keyframes) k.t *= Number(seconds) / p.duration;
  p.duration = Number(seconds);
  fs.writeFileSync(out, JSON.stringify(file));
' examples/familia-gradiente.pravelin "$work/familia.pravelin" "$seconds"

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
