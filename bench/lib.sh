# shellcheck shell=bash
# Set-up shared by the benchmarks that run the real shell. Source it from a
# bench/*/*.sh after `cd` to the repository's root:
#
#   source bench/lib.sh
#   bench_require_built "$pravelin"   # these programs and acervo, or "build first"
#   bench_workdir                     # $work: a temporary folder, removed on exit
#   bench_on_exit stop_my_thing       # a function run on exit, before $work goes
#   bench_start_acervo                # $api: the model service on a free loopback port
#   bench_family_example "$work/f.pravelin" 2   # the 3-device example, 2 s long
#
# Hooks run in reverse order of registration, and a failing one does not stop
# the others or the removal of $work.

bench_exit_hooks=()

bench_require_built() {
  local program
  for program in "$@" "${ACERVO_BIN:-build/acervo/acervo}"; do
    [ -x "$program" ] || { echo "build first (make build): $program is missing"; exit 1; }
  done
}

bench_on_exit() {
  bench_exit_hooks+=("$1")
}

bench_cleanup() {
  local i
  for ((i = ${#bench_exit_hooks[@]} - 1; i >= 0; i--)); do
    "${bench_exit_hooks[i]}" || true
  done
  [ -n "${work:-}" ] && rm -rf "$work"
}

bench_workdir() {
  work=$(mktemp -d)
  trap bench_cleanup EXIT
}

bench_stop_acervo() {
  [ -n "${bench_acervo_pid:-}" ] && kill "$bench_acervo_pid" 2>/dev/null
  return 0
}

# Starts ${ACERVO_BIN:-build/acervo/acervo} on the generated library and sets
# $api to its address, read from its first line through a fifo (a pipe would
# make it a subshell's child, out of reach of the exit hook).
bench_start_acervo() {
  local acervo=${ACERVO_BIN:-build/acervo/acervo}
  mkfifo "$work/acervo.out"
  "$acervo" --host 127.0.0.1 --port 0 --library library >"$work/acervo.out" 2>/dev/null &
  bench_acervo_pid=$!
  bench_on_exit bench_stop_acervo
  # shellcheck disable=SC2034  # read by the sourcing script
  read -r api <"$work/acervo.out"
}

# bench_family_example OUT SECONDS: the family example without its watch (three
# devices, on a gradient), its keys stretched or squeezed to SECONDS.
bench_family_example() {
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
  ' examples/familia-gradiente.pravelin "$1" "$2"
}
