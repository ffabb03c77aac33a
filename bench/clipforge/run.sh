#!/usr/bin/env bash
# clipforge against the ffmpeg command line on the same RGBA input, with the
# same encoder and settings, at 1080p (120 frames), 4K (48 frames) and an odd
# width (1919 x 1080, 120 frames), where clipforge falls back from prores_aw
# to prores_ks. Prints
# frames per second, peak memory (maximum resident set size from
# /usr/bin/time -v) and the ratios; takes the median of three runs each.
# CLIPFORGE=<program> measures another build of the encoder.
set -euo pipefail
cd "$(dirname "$0")/../.."
triple=$(cmake -P cmake/PrintTriple.cmake 2>&1)
clipforge=${CLIPFORGE:-shell/binaries/clipforge-$triple}
[ -x "$clipforge" ] || { echo "build clipforge first (make build)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure COMMAND... -> prints "<seconds> <peak KiB>"; a failing command stops the
# bench with its own error output.
measure() {
  local log=$work/time.log
  if ! /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.log"; then
    echo "failed: $*" >&2
    cat "$work/stderr.log" >&2
    exit 1
  fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { m = $2 }
    END { print s, m }' "$log"
}
median() { sort -n | sed -n 2p; }

# bench WIDTH HEIGHT FRAMES ENCODER (the one clipforge uses at that width)
bench() {
  local width=$1 height=$2 frames=$3 encoder=$4 input=$work/input.rgba
  ffmpeg -v error -f lavfi -i "testsrc2=size=${width}x${height}:rate=30" -frames:v "$frames" \
    -vf "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='128+127*sin(X/40)'" \
    -f rawvideo -pix_fmt rgba -y "$input"
  run_clipforge() { measure sh -c "exec '$clipforge' $width $height 30 '$work/a.mov' < '$input'"; }
  run_ffmpeg() {
    measure ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s "${width}x${height}" -r 30 -i "$input" \
      -c:v "$encoder" -profile:v 4 -vendor apl0 -pix_fmt yuva444p10le "$work/b.mov"
  }

  run_clipforge >/dev/null # warm the page cache
  local -a ct=() cm=() ft=() fm=()
  local t m
  for _ in 1 2 3; do
    read -r t m < <(run_clipforge); ct+=("$t"); cm+=("$m")
    read -r t m < <(run_ffmpeg); ft+=("$t"); fm+=("$m")
  done
  local c_time c_mem f_time f_mem
  c_time=$(printf '%s\n' "${ct[@]}" | median); c_mem=$(printf '%s\n' "${cm[@]}" | median)
  f_time=$(printf '%s\n' "${ft[@]}" | median); f_mem=$(printf '%s\n' "${fm[@]}" | median)
  rm -f "$input"

  awk -v size="${width}x${height}" -v n="$frames" -v enc="$encoder" -v ct="$c_time" -v cm="$c_mem" \
    -v ft="$f_time" -v fm="$f_mem" 'BEGIN {
    printf "%s, %d frames, %s\n", size, n, enc
    printf "  clipforge : %6.2f s  %6.1f fps  peak %7.1f MiB\n", ct, n / ct, cm / 1024
    printf "  ffmpeg    : %6.2f s  %6.1f fps  peak %7.1f MiB\n", ft, n / ft, fm / 1024
    printf "  speed ratio clipforge/ffmpeg: %.2f (target >= 1.0)\n", ft / ct
    printf "  memory ratio clipforge/ffmpeg: %.2f (target <= 1.5)\n", cm / fm
  }'
}

bench 1920 1080 120 prores_aw
bench 3840 2160 48 prores_aw
bench 1919 1080 120 prores_ks
