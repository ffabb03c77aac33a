#!/usr/bin/env bash
# The frame path's throughput: 300 frames of 1920 × 1080 × 4 bytes into a sink
# that stands in for the encoder, in the real shell under a private X server,
# once through the direct path (the web-process extension writes the page's
# buffer into the encoder's input) and once through the "prores_frame" command
# (the fallback). Prints MB/s and the shell's peak memory above idle (in
# frames); targets: direct at least 2000 MB/s, peak below 3 frames above idle.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${PRAVELIN_BIN:-build/shell/pravelin}
PRAVELIN_BIN=$bin PRAVELIN_TRIPLE=$(cmake -P cmake/PrintTriple.cmake 2>&1) \
  node shell/tests/e2e/harness.mjs bench/bridge/bridge.bench.mjs | tee /tmp/pravelin-bench-bridge.txt |
  grep -E '^bridge:|not ok' || true
line=$(grep '^bridge:' /tmp/pravelin-bench-bridge.txt | sed 's/^bridge: //')
[ -n "$line" ] || { cat /tmp/pravelin-bench-bridge.txt; exit 1; }
node -e '
const f = JSON.parse(process.argv[1]);
const d = f.direct;
if (d) {
  console.log(`direct path: ${d.mbPerSecond} MB/s (${d.msPerFrame} ms per 8.3 MB frame); target >= 2000 MB/s: ratio ${(d.mbPerSecond / 2000).toFixed(2)}`);
  console.log(`direct CPU per frame: shell ${d.shellCpuMsPerFrame} ms, web processes ${d.webCpuMsPerFrame} ms; shell peak ${d.peakAboveIdleFrames} frames above idle`);
} else {
  console.log("direct path: not available (extension not built or PRAVELIN_FRAME_PATH=ipc)");
}
console.log("command path (fallback):");
console.log(`throughput: ${f.mbPerSecond} MB/s (${f.msPerFrame} ms per 8.3 MB frame); target >= 1000 MB/s: ratio ${(f.mbPerSecond / 1000).toFixed(2)}`);
console.log(`CPU per frame: shell ${f.shellCpuMsPerFrame} ms, web processes ${f.webCpuMsPerFrame} ms (wall ${f.msPerFrame} ms; the rest is waiting: other load, scheduling, the sink)`);
console.log(`shell memory: idle ${f.idleRssMb} MB, peak ${f.peakRssMb} MB = ${f.peakAboveIdleFrames} frames above idle; target < 3 frames: ratio ${(f.peakAboveIdleFrames / 3).toFixed(2)}`);
' "$line"
