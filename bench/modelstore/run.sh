#!/usr/bin/env bash
# Model store benchmark: the shell's store downloads and verifies a 64 MB
# model from the local model service over loopback. Reports MB/s, progress
# events and the store process's peak memory, next to curl saving the same
# file while OpenSSL digests it (the peer). Targets: >= 300 MB/s, peak < 1.5 x size.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
acervo=$build/acervo/acervo
bench=$build/shell/modelstore_bench
for program in "$acervo" "$bench"; do
  [ -x "$program" ] || { echo "modelstore: $program is not built (make build)"; exit 1; }
done

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/library/models" "$work/library/wallpapers"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/library/models/bench-64mb.glb"
"$acervo" --port 0 --library "$work/library" >"$work/address" 2>"$work/acervo.log" &
pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
base=$(head -1 "$work/address")

# Warm the service's digest cache and the page cache, so both sides measure the transfer.
curl -s -o /dev/null "$base/modelos/manifesto"
curl -s -o /dev/null "$base/modelos/arquivo/bench-64mb.glb"

runs=3
best=
for i in $(seq $runs); do
  rm -rf "$work/data"
  line=$("$bench" "$base" "$work/data" bench-64mb)
  echo "store run $i: $line"
  rate=$(sed -E 's/.*mb_per_s=([0-9]+).*/\1/' <<<"$line")
  if [ -z "$best" ] || [ "$rate" -gt "$(sed -E 's/.*mb_per_s=([0-9]+).*/\1/' <<<"$best")" ]; then best=$line; fi
done

peer_best=0
for i in $(seq $runs); do
  start=$(date +%s.%N)
  curl -s "$base/modelos/arquivo/bench-64mb.glb" | tee "$work/peer.glb" | openssl dgst -sha256 >/dev/null
  end=$(date +%s.%N)
  rate=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", 67.108864 / (e - s) }')
  echo "peer run $i (curl | tee file | openssl sha256): mb_per_s=$rate"
  [ "$rate" -gt "$peer_best" ] && peer_best=$rate
done

store_rate=$(sed -E 's/.*mb_per_s=([0-9]+).*/\1/' <<<"$best")
peak_ratio=$(sed -E 's/.*peak_over_size=([0-9.]+).*/\1/' <<<"$best")
events=$(sed -E 's/.*events=([0-9]+).*/\1/' <<<"$best")
echo "modelstore: ${store_rate} MB/s (target >= 300), peer ${peer_best} MB/s," \
  "ratio $(awk -v a="$store_rate" -v b="$peer_best" 'BEGIN { printf "%.2f", a / b }');" \
  "${events} progress events; peak memory ${peak_ratio} x file size (target < 1.5)"
