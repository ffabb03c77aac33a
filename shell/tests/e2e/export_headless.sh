#!/usr/bin/env bash
# Headless export from the command line, end to end, in the real shell under
# a virtual display: the example project is opened, exported and checked with
# ffprobe.
#
#   export_headless.sh <pravelin> <acervo> <library> <case>
#
# <case> is a format ("prores", "mp4", "webm-alpha", "png-sequence") or
# "missing" (no project on the command line: the scene never becomes ready).
set -uo pipefail
pravelin=$1 acervo=$2 library=$3 case=$4
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
acervo_pid=
cleanup() {
  [ -n "$acervo_pid" ] && kill "$acervo_pid" 2>/dev/null && wait "$acervo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL $case: $*"
  exit 1
}

# The model service on a free loopback port; its first line is its address.
mkfifo "$work/acervo.out"
"$acervo" --host 127.0.0.1 --port 0 --library "$library" >"$work/acervo.out" 2>"$work/acervo.err" &
acervo_pid=$!
read -r -t 20 api <"$work/acervo.out" || fail "acervo did not start: $(cat "$work/acervo.err")"

declare -A ext=([prores]=mov [mp4]=mp4 [webm-alpha]=webm [png-sequence]=zip [missing]=mp4)
out="$work/saida/Telefone.${ext[$case]}"
mkdir -p "$work/saida" "$work/home"
args=("--export" "$out" "--format" "${case/missing/mp4}" "--height" "360" "--fps" "24")
[ "$case" = missing ] || args=("$root/examples/telefone-girando.pravelin" "${args[@]}")

# A fresh home and data folder each run: no cached models, drafts or storage.
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" PRAVELIN_API_BASE="$api" \
  timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" "$pravelin" "${args[@]}" \
  >"$work/stdout" 2>"$work/stderr"
status=$?
result=$(grep -E '^(ok|erro) ' "$work/stdout" | tail -n1)
echo "$case: status $status, $result"

if [ "$case" = missing ]; then
  [ "$status" -eq 1 ] || fail "expected status 1"
  [[ "$result" == "erro a cena não ficou pronta a tempo — "*"o projeto ainda não abriu (tela inicial)" ]] ||
    fail "unexpected result line"
  [ ! -e "$out" ] || fail "a file was written"
  echo "PASS $case"
  exit 0
fi

[ "$status" -eq 0 ] || { tail -n 30 "$work/stderr"; fail "expected status 0"; }
[ "$result" = "ok $out" ] || fail "expected 'ok $out'"
[ -s "$out" ] || fail "no file at $out"

# Every format: 3 s at 24 fps = 72 frames of 640 × 360 (16:9 at height 360).
probe() {
  ffprobe -v error -count_frames -select_streams v:0 "$@" \
    -show_entries stream=codec_name,width,height,nb_read_frames:stream_tags=alpha_mode,ALPHA_MODE \
    -of default=noprint_wrappers=1
}
case $case in
  prores)
    info=$(probe "$out")
    grep -q '^codec_name=prores$' <<<"$info" || fail "codec: $info"
    pix=$(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 "$out")
    [[ "$pix" == yuva444* ]] || fail "no alpha plane: $pix"
    ;;
  mp4)
    info=$(probe "$out")
    grep -q '^codec_name=h264$' <<<"$info" || fail "codec: $info"
    ;;
  webm-alpha)
    info=$(probe -c:v libvpx-vp9 "$out")
    grep -q '^codec_name=vp9$' <<<"$info" || fail "codec: $info"
    grep -qi '^TAG:alpha_mode=1$' <<<"$info" || fail "no alpha_mode=1: $info"
    # The phone on a transparent background: the corner pixel must be see-through.
    corner=$(ffmpeg -v error -c:v libvpx-vp9 -i "$out" -frames:v 1 -vf crop=1:1:0:0 \
      -f rawvideo -pix_fmt rgba - | od -An -tu1 | awk '{print $4}')
    [ "${corner:-255}" -lt 16 ] || fail "corner alpha $corner"
    ;;
  png-sequence)
    # Entry names in order, and the middle frame extracted for ffprobe.
    names=$(node -e '
      const { unzipSync } = require(process.argv[1] + "/ui/node_modules/fflate");
      const entries = unzipSync(require("fs").readFileSync(process.argv[2]));
      const names = Object.keys(entries);
      require("fs").writeFileSync(process.argv[3], entries[names[36]]);
      console.log(names.join("\n"));' "$root" "$out" "$work/frame.png") || fail "unreadable zip"
    count=$(wc -l <<<"$names")
    [ "$count" -eq 72 ] || fail "$count entries"
    [ "$(head -n1 <<<"$names")" = 'Telefone girando_00.png' ] || fail "first entry $(head -n1 <<<"$names")"
    [ "$(tail -n1 <<<"$names")" = 'Telefone girando_71.png' ] || fail "last entry"
    info=$(probe "$work/frame.png")
    info=${info/nb_read_frames=1/nb_read_frames=72}
    ;;
esac
grep -q '^width=640$' <<<"$info" || fail "width: $info"
grep -q '^height=360$' <<<"$info" || fail "height: $info"
grep -q '^nb_read_frames=72$' <<<"$info" || fail "frames: $info"
echo "PASS $case"
