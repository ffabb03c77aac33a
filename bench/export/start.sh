#!/usr/bin/env bash
# Headless start-up: how long `pravelin <project> --export` takes from launch to
# its first frame, on the 3-device example at 1080p (one frame, `--frames 0-0`,
# ProRes). Each run gets its own Xvfb, started beforehand so the X server's own
# start is left out. Three kinds of run, RUNS (3) of each:
#   cold   - a fresh home folder: no shader cache, no GStreamer registry, no
#            downloaded models (they come from acervo over loopback);
#   shared - as a `--workers` worker or a batch slot starts: the user's home,
#            settings, shader cache and GStreamer registry (MESA_SHADER_CACHE_DIR,
#            GST_REGISTRY_1_0), with fresh data and cache folders of its own
#            (XDG_DATA_HOME, XDG_CACHE_HOME: no models or pictures yet). The home
#            folder matters: some GStreamer plug-ins look for their own plug-ins
#            under it, so a registry made under another home is partly scanned
#            again (and rewritten);
#   warm   - the same home folder again.
# Prints, per run, the seconds to the page's first line, to the start of the
# frame loop and to the end of the run (the frame drawn, encoded and the movie
# written), the CPU seconds of every process of the run (sampled every 20 ms, so a
# process shorter than that is missed), and whether a GStreamer
# plug-in scan ran, with the CPU seconds by process name. PRAVELIN_BIN picks another build.
# MARKS=1 also prints the page's own marks of each run (milliseconds since the page began
# loading: its script, the project, the scene, models and pictures, the frame loop).
set -euo pipefail
cd "$(dirname "$0")/../.."
pravelin=${PRAVELIN_BIN:-build/shell/pravelin}
runs=${RUNS:-3}
source bench/lib.sh
bench_require_built "$pravelin"
bench_workdir
bench_start_acervo
bench_family_example "$work/start.pravelin" 2

# A display of our own for every run.
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
stop_xvfb() { kill "$xvfb_pid" 2>/dev/null; }
bench_on_exit stop_xvfb
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

# once HOME [VAR=VALUE...] -> "<first line s> <loop s> <end s> <CPU s> <gst scan yes|no> <CPU s by process>"
# and, with MARKS=1, a second line with the page's marks. The variables given override the
# home's own folders.
once() {
  local home=$1
  shift
  mkdir -p "$home"
  env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_CONFIG_HOME="$home/.config" "$@" PRAVELIN_API_BASE="$api" PRAVELIN_NON_UNIQUE=1 \
    PRAVELIN_CONSOLE=1 PRAVELIN_READY_TIMEOUT_MS=300000 DISPLAY="$display" \
    python3 - "$pravelin" "$work/start.pravelin" "$work/out.mov" <<'EOF'
import os, subprocess, sys, time
program, project, out = sys.argv[1:4]
start = time.monotonic()
child = subprocess.Popen(
    ["setsid", program, project, "--export", out, "--format", "prores",
     "--height", "1080", "--fps", "60", "--frames", "0-0"],
    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0)
first = loop = None
scan = False
ticks = {}  # CPU ticks of every process seen in the run's session, by pid
names = {}
hz = os.sysconf("SC_CLK_TCK")
buffer = b""
os.set_blocking(child.stdout.fileno(), False)
while True:
    try:
        chunk = child.stdout.read()
    except BlockingIOError:
        chunk = None
    now = time.monotonic() - start
    if chunk:
        buffer += chunk
        if first is None and b"CONSOLE" in buffer:
            first = now
        if loop is None and "início do laço".encode() in buffer:
            loop = now
    for pid in os.listdir("/proc"):
        try:
            if not pid.isdigit() or os.getsid(int(pid)) != child.pid:
                continue
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks[pid] = max(ticks.get(pid, 0), int(fields[11]) + int(fields[12]))
        names[pid] = name
        # A plug-in scan runs in a helper process of its own.
        scan = scan or name.startswith("gst-plugin-scan")
    if child.poll() is not None and not chunk:
        break
    time.sleep(0.02)
end = time.monotonic() - start
cpu = sum(ticks.values()) / hz
by_name = {}
for pid, t in ticks.items():
    by_name[names[pid]] = by_name.get(names[pid], 0) + t / hz
parts = ",".join(f"{n}={v:.1f}" for n, v in sorted(by_name.items(), key=lambda x: -x[1]) if v >= 0.1)
if child.returncode != 0:
    sys.stderr.write(buffer.decode(errors="replace")[-2000:])
    sys.exit(1)
fmt = lambda v: "?" if v is None else f"{v:.2f}"
print(fmt(first), fmt(loop), fmt(end), f"{cpu:.1f}", "yes" if scan else "no", parts.replace(" ", "_"))
if os.environ.get("MARKS") == "1":
    marks = [l for l in buffer.decode(errors="replace").splitlines() if "arranque em ms:" in l]
    print(marks[0].split("arranque em ms:", 1)[1].strip() if marks else "?")
EOF
}

echo "headless start to the first frame, 1080p, 3 devices ($(nproc) cores); $(uptime)"
shared=$work/shared
# The user's warm caches, filled by one run.
once "$shared" >/dev/null
for kind in cold shared warm; do
  for i in $(seq "$runs"); do
    case $kind in
      cold) out=$(once "$work/cold-$i") ;;
      shared) out=$(once "$shared" XDG_DATA_HOME="$work/shared-$i/data" \
        XDG_CACHE_HOME="$work/shared-$i/cache" MESA_SHADER_CACHE_DIR="$shared/.cache" \
        GST_REGISTRY_1_0="$shared/.cache/gstreamer-1.0/registry.$(uname -m).bin") ;;
      warm) out=$(once "$work/cold-$i") ;;
    esac
    read -r first loop end cpu scan parts <<<"$(head -n 1 <<<"$out")"
    printf '%-6s run %d: page %5s s, frame loop %5s s, done %5s s, CPU %5s s, GStreamer scan %s (%s)\n' \
      "$kind" "$i" "$first" "$loop" "$end" "$cpu" "$scan" "$parts"
    if [ "${MARKS:-0}" = 1 ]; then printf '       marks: %s\n' "$(tail -n +2 <<<"$out")"; fi
  done
done
echo "load after: $(uptime)"
