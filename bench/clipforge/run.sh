#!/usr/bin/env bash
# clipforge against the ffmpeg command line on the same 1080p RGBA input
# (120 frames), with the same encoder settings. Prints frames per second,
# peak memory and the ratios; takes the median of three runs each.
set -euo pipefail
cd "$(dirname "$0")/../.."
triple=$(cmake -P cmake/PrintTriple.cmake 2>&1)
clipforge=shell/binaries/clipforge-$triple
[ -x "$clipforge" ] || { echo "build clipforge first (make build)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=120
input=$work/input.rgba
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v $frames \
  -vf "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='128+127*sin(X/40)'" \
  -f rawvideo -pix_fmt rgba "$input"

# measure NAME COMMAND... -> prints "<seconds> <peak KiB>"
measure() {
  local log=$work/time.log
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null 2>&1
  cat "$log"
}
median() { sort -n | sed -n 2p; }

run_clipforge() { measure sh -c "exec '$clipforge' 1920 1080 30 '$work/a.mov' < '$input'"; }
run_ffmpeg() {
  measure ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s 1920x1080 -r 30 -i "$input" \
    -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le "$work/b.mov"
}

run_clipforge >/dev/null # warm the page cache
declare -a ct cm ft fm
for _ in 1 2 3; do
  read -r t m < <(run_clipforge); ct+=("$t"); cm+=("$m")
  read -r t m < <(run_ffmpeg); ft+=("$t"); fm+=("$m")
done
c_time=$(printf '%s\n' "${ct[@]}" | median); c_mem=$(printf '%s\n' "${cm[@]}" | median)
f_time=$(printf '%s\n' "${ft[@]}" | median); f_mem=$(printf '%s\n' "${fm[@]}" | median)

awk -v n=$frames -v ct="$c_time" -v cm="$c_mem" -v ft="$f_time" -v fm="$f_mem" 'BEGIN {
  printf "clipforge : %6.1f fps  peak %7.1f MiB\n", n / ct, cm / 1024
  printf "ffmpeg    : %6.1f fps  peak %7.1f MiB\n", n / ft, fm / 1024
  printf "speed ratio clipforge/ffmpeg: %.2f (target >= 1.0)\n", ft / ct
  printf "memory ratio clipforge/ffmpeg: %.2f (target <= 1.5)\n", cm / fm
}'
