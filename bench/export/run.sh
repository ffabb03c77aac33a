#!/usr/bin/env bash
# Headless export in the real shell: a 2 s, 3-device example at 1080p 60 fps
# exported as ProRes, MP4, WebM with alpha and a PNG sequence, against a
# render-only pass over the same 120 frames (prepare, render, wait for the GPU;
# no read-back, no encoder). Prints the export loop's time, the ratio to
# render-only (targets: ProRes and MP4 at most 1.3, ProRes at most 1.6 x the CPU bound below), the peak memory
# of the ProRes path at 120 and at 240 frames, and the peak memory of a
# 10-second and a 1-minute 1080p MP4 (neither should grow with the length; the
# long runs use MEMORY_FPS, 10 by default, to keep the benchmark short: the
# movie's size follows its bitrate, so its length in seconds is what counts).
# EXPORT_SECONDS (2 by default) shortens the timed movie on a slow or busy machine.
# It also times libx264 and libvpx alone on the same frames, with the shell's
# settings, for what bounds the MP4 and WebM ratios.
# Each run also prints where its loop's time went (the page's per-stage sums) and
# the CPU seconds of all its processes during the loop; clipforge alone is timed
# on the ProRes movie's own frames, which gives the lower bound an export can
# reach with no idle core: (render + read-back CPU + encoder CPU) / cores. SKIP_MEMORY=1
# leaves out the memory runs; ONLY_PRORES=1 runs just render-only and ProRes.
set -euo pipefail
cd "$(dirname "$0")/../.."
pravelin=${PRAVELIN_BIN:-build/shell/pravelin}
source bench/lib.sh
bench_require_built "$pravelin"
bench_workdir
bench_start_acervo

# The family example without its watch: three devices, on a gradient; and a
# copy twice as long for the memory comparison.
bench_family_example "$work/bench2.pravelin" "${EXPORT_SECONDS:-2}"
node -e '
  const fs = require("fs");
  const [src, out] = process.argv.slice(1);
  const file = JSON.parse(fs.readFileSync(src, "utf8"));
  for (const t of file.project.tracks) for (const k of t.keyframes) k.t *= 2;
  file.project.duration *= 2;
  fs.writeFileSync(out, JSON.stringify(file));
' "$work/bench2.pravelin" "$work/bench4.pravelin"
# The 10-second and 1-minute copies for the MP4 memory comparison.
for seconds in 10 60; do
  node -e '
    const fs = require("fs");
    const [src, out, seconds] = process.argv.slice(1);
    const file = JSON.parse(fs.readFileSync(src, "utf8"));
    const scale = Number(seconds) / file.project.duration;
    for (const t of file.project.tracks) for (const k of t.keyframes) k.t *= scale;
    file.project.duration = Number(seconds);
    fs.writeFileSync(out, JSON.stringify(file));
  ' "$work/bench2.pravelin" "$work/bench$seconds.pravelin" "$seconds"
done
memory_fps=${MEMORY_FPS:-10}

home=$work/home
mkdir -p "$home"

# run PROJECT FORMAT OUT [FPS] -> "<loop ms> <peak MiB> <loop CPU s>"; the loop time is the
# one the page logs, so start-up and model loading are left out, and the CPU time is that of
# every process of the run (shell, web processes, encoder, X server) between the page's
# "start of the loop" and its timing line, sampled every 0.1 s (the shell's output is line
# buffered so that those lines arrive when they are written).
ticks=$(getconf CLK_TCK)
run() {
  local project=$1 format=$2 out=$3 fps=${4:-60} log=$work/run.log peak=0 sid rss parts own
  local peak_parts='' peak_own=0
  local -A cpu=() name=() at_start=() at_end=()
  local started='' ended='' pid t line n=0
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_CONFIG_HOME=$home/.config PRAVELIN_API_BASE=$api PRAVELIN_NON_UNIQUE=1 PRAVELIN_CONSOLE=1 \
    setsid xvfb-run -a -s "-screen 0 1920x1200x24" stdbuf -oL -eL "$pravelin" "$project" --export "$out" \
    --format "$format" --height 1080 --fps "$fps" >"$log" 2>&1 &
  sid=$!
  # Peak resident memory of the shell, its web processes and the encoder together, with each
  # one's share at that moment; and the peak of what they allocated themselves (anonymous and
  # shared memory), which leaves out the library pages every one of them maps and counts again.
  while kill -0 "$sid" 2>/dev/null; do
    read -r rss parts < <(ps -s "$sid" -o rss=,pid=,comm= 2>/dev/null | awk '
      $3 ~ /^(Xvfb|xvfb-run|sh|bash|xauth|dbus-launch|dbus-daemon)$/ {next}
      {
        s += $1
        n = $3 ~ /^WebKitWebProc/ ? "web" : $3 ~ /^WebKitNetwork/ ? "network" : $3 ~ /^clipforge/ ? "encoder" : $3 == "pravelin" ? "shell" : $3
        part[n] += $1; pids = pids " " $2
      }
      END {printf "%d", s; for (n in part) printf " %s=%d", n, part[n] / 1024; print " pids" pids}')
    [ "$rss" -gt "$peak" ] && peak=$rss && peak_parts=${parts%% pids*}
    # A process may exit between ps and the read: its status is then simply missing.
    own=$(for pid in ${parts#* pids}; do cat "/proc/$pid/status" 2>/dev/null || true; done |
      awk '/^Rss(Anon|Shmem):/ {s += $2} END {print s + 0}')
    [ "$own" -gt "$peak_own" ] && peak_own=$own
    # CPU ticks so far of every process seen in the session. A count never goes down: an
    # exited process keeps its last one (a zombie reports only its main thread's).
    while read -r pid t line; do
      [ "$t" -gt "${cpu[$pid]:-0}" ] && cpu[$pid]=$t && name[$pid]=$line
    done < <(ps -s "$sid" -o pid= 2>/dev/null | sed 's|.*|/proc/&/stat|' | xargs -r cat 2>/dev/null |
      awk '{ pid = $1; comm = $2; gsub(/[()]/, "", comm); sub(/.*\) /, ""); print pid, $12 + $13, comm }')
    if [ -z "$started" ] && grep -aq 'início do laço' "$log"; then
      started=$n
      for pid in "${!cpu[@]}"; do at_start[$pid]=${cpu[$pid]}; done
    fi
    if [ -z "$ended" ] && grep -aq '\[exportação\] [0-9]* quadros em' "$log"; then
      ended=$n
      for pid in "${!cpu[@]}"; do at_end[$pid]=${cpu[$pid]}; done
    fi
    n=$((n + 1))
    sleep 0.1
  done
  if ! wait "$sid"; then
    echo "$format export failed:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  local ms
  ms=$(grep -ao '\[exportação\] [0-9]* quadros em [0-9]* ms' "$log" | tail -n1 | awk '{print $5}') || true
  if [ -z "$ms" ]; then
    echo "$format: no timing line in the shell's output" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  local path stages cpu_s by_process
  path=$(grep -ao '\[exportação\] quadros pelo caminho [a-z]*' "$log" | tail -n1 | awk '{print $5}') || true
  stages=$(grep -ao '\[exportação\] etapas em ms: .*' "$log" | tail -n1 | sed 's/.*ms: //') || true
  # CPU seconds of the loop, by process name.
  by_process=$(for pid in "${!at_end[@]}"; do
    echo "${name[$pid]} $((at_end[$pid] - ${at_start[$pid]:-0}))"
  done | awk -v hz="$ticks" '{s[$1] += $2; t += $2} END {
    printf "%.1f", t / hz; for (n in s) if (s[n] > 0) printf " %s=%.1f", n, s[n] / hz }')
  cpu_s=${by_process%% *}
  # Both lines seen in one sample, or the start line arriving only as the run ended (every
  # process's count the same at both): the output came in one piece, so the loop's CPU is unknown.
  if [ -z "$started" ] || [ -z "$ended" ] || [ "$started" = "$ended" ] || [ "$cpu_s" = "0.0" ]; then
    by_process="? unknown"
    cpu_s="?"
  fi
  local readback
  readback=$(grep -ao 'leitura dos quadros: [a-z]*' "$log" | tail -n1 | awk '{print $4}') || true
  echo "$format ($fps fps${path:+, frames through $path}${readback:+, read-back $readback}): $ms ms, peak $((peak / 1024)) MiB (${peak_parts# }; allocated $((peak_own / 1024)) MiB), loop CPU ${cpu_s} s (${by_process#* })" >&2
  echo "  stages (ms, summed over frames; waits overlap other work): ${stages:-?}" >&2
  echo "$ms $((peak / 1024)) $cpu_s"
}

echo "uptime before: $(uptime)" >&2
run "$work/bench2.pravelin" render-only "$work/none" >/dev/null # warm the model cache
# The ratio pair back to back, so both see the same load.
read -r render_ms _ render_cpu < <(run "$work/bench2.pravelin" render-only "$work/none")
read -r prores_ms prores_mem prores_cpu < <(run "$work/bench2.pravelin" prores "$work/a.mov")
echo "uptime after the ratio pair: $(uptime)" >&2
# Rendering with the full read-back of every frame and no encoder: what reading back costs.
read -r readback_ms _ readback_cpu < <(run "$work/bench2.pravelin" readback-only "$work/none")

# What the shell's encoders cost alone: the ProRes movie's frames through libx264 and
# libvpx with the shell's settings (1080p bitrates of ui/export/codecs.ts), less
# decoding them. CPU seconds (user + system) and wall seconds.
cpu_of() {
  /usr/bin/time -f "%U %S %e" ffmpeg -v error -threads 0 -i "$work/a.mov" "$@" -f null - 2>&1 |
    tail -n1 | awk '{printf "%.1f %.1f\n", $1 + $2, $3}'
}
read -r decode_cpu _ < <(cpu_of -pix_fmt rgba -c:v rawvideo)
read -r x264_cpu x264_wall < <(cpu_of -pix_fmt yuv420p -c:v libx264 -preset medium -profile:v high \
  -b:v 6M -maxrate 6M -bufsize 6M -g 120)
read -r vpx_cpu vpx_wall < <(cpu_of -pix_fmt yuva420p -c:v libvpx-vp9 -b:v 3.6M -lag-in-frames 0 \
  -deadline good -cpu-used 5 -row-mt 1 -g 120)

frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$work/a.mov")
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/a.mov")
# clipforge alone on the movie's own frames (decoded back to RGBA), CPU and wall time.
triple=$(cmake -P cmake/PrintTriple.cmake 2>&1)
clipforge=${CLIPFORGE:-shell/binaries/clipforge-$triple}
ffmpeg -v error -i "$work/a.mov" -f rawvideo -pix_fmt rgba -y "$work/frames.rgba"
/usr/bin/time -f "%e %U %S" -o "$work/clip.time" \
  sh -c "exec '$clipforge' ${size%x*} ${size#*x} 60 '$work/c.mov' < '$work/frames.rgba'" >/dev/null 2>&1
rm -f "$work/frames.rgba"
read -r clip_wall clip_user clip_sys <"$work/clip.time"
cores=$(nproc)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# The frames must be drawn and read back whatever the encoder: the read-back run's CPU.
bound_ms=$(awk -v r="$readback_cpu" -v u="$clip_user" -v s="$clip_sys" -v n="$cores" \
  'BEGIN {if (r == "?") print "?"; else printf "%d", (r + u + s) * 1000 / n}')

if [ -z "${ONLY_PRORES:-}" ]; then
  read -r mp4_ms _ < <(run "$work/bench2.pravelin" mp4 "$work/a.mp4")
  read -r webm_ms _ < <(run "$work/bench2.pravelin" webm-alpha "$work/a.webm")
  read -r png_ms _ < <(run "$work/bench2.pravelin" png-sequence "$work/a.zip")
fi
if [ -z "${SKIP_MEMORY:-}${ONLY_PRORES:-}" ]; then
  read -r _ prores_mem4 _ < <(run "$work/bench4.pravelin" prores "$work/b.mov")
  read -r _ mp4_mem10 _ < <(run "$work/bench10.pravelin" mp4 "$work/m10.mp4" "$memory_fps")
  read -r _ mp4_mem60 _ < <(run "$work/bench60.pravelin" mp4 "$work/m60.mp4" "$memory_fps")
  moov_first=$(ffprobe -v trace "$work/m60.mp4" 2>&1 | grep -o "type:'\(moov\|mdat\)'" | head -n1)
fi

echo "export 1920x1080 at 60 fps, 3 devices, $frames frames (ProRes file checked with ffprobe)"
echo "render only: ${render_ms} ms ($(awk -v m="$render_ms" -v f="$frames" 'BEGIN {printf "%.1f", f * 1000 / m}') fps), loop CPU ${render_cpu} s"
echo "ProRes:      ${prores_ms} ms, ratio to render only $(ratio "$prores_ms" "$render_ms") (target <= 1.3), loop CPU ${prores_cpu} s"
echo "render + read-back, no encoder: ${readback_ms} ms, ratio to render only $(ratio "$readback_ms" "$render_ms"), loop CPU ${readback_cpu} s"
echo "clipforge alone on those frames: ${clip_wall} s wall, $(awk -v u="$clip_user" -v s="$clip_sys" 'BEGIN {printf "%.1f", u + s}') s CPU"
if [ "$bound_ms" != "?" ]; then
  echo "lower bound with no idle core, (render + read-back CPU + encoder CPU) / $cores cores: ${bound_ms} ms," \
    "ratio $(ratio "$bound_ms" "$render_ms"); ProRes at $(ratio "$prores_ms" "$bound_ms") x the bound (target <= 1.6)"
else
  echo "lower bound: unknown (the read-back run's CPU could not be taken; run again)"
fi
if [ -z "${ONLY_PRORES:-}" ]; then
  echo "MP4:         ${mp4_ms} ms, ratio to render only $(ratio "$mp4_ms" "$render_ms") (target <= 1.3)"
  echo "WebM alpha:  ${webm_ms} ms, ratio to render only $(ratio "$webm_ms" "$render_ms")"
  echo "encoders alone on these frames (CPU s, wall s; decoding the ProRes input, ${decode_cpu} CPU s, subtracted):" \
    "libx264 $(awk -v a="$x264_cpu" -v d="$decode_cpu" 'BEGIN {printf "%.1f", a - d}') CPU s in ${x264_wall} s," \
    "libvpx $(awk -v a="$vpx_cpu" -v d="$decode_cpu" 'BEGIN {printf "%.1f", a - d}') CPU s in ${vpx_wall} s"
  echo "PNG zip:     ${png_ms} ms, ratio to render only $(ratio "$png_ms" "$render_ms")"
fi
if [ -z "${SKIP_MEMORY:-}${ONLY_PRORES:-}" ]; then
  echo "ProRes peak memory: ${prores_mem} MiB at $frames frames, ${prores_mem4} MiB at $((frames * 2)) frames" \
    "(ratio $(ratio "$prores_mem4" "$prores_mem"))"
  echo "MP4 peak memory at ${memory_fps} fps: ${mp4_mem10} MiB for 10 s, ${mp4_mem60} MiB for 1 min" \
    "(ratio $(ratio "$mp4_mem60" "$mp4_mem10"), target 0.90-1.10); first top-level box of the 1-min file: ${moov_first:-?}"
fi
uptime
