# Shared by the packaging tests: a scratch folder removed on exit, checks that
# count, and the installed acervo on a free loopback port.
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pravelin-packaging-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
check() {  # check <description> <command…>
  local what=$1
  shift
  if "$@"; then echo "ok - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}
finish() {
  echo "$failures failed"
  [ "$failures" -eq 0 ]
}
# Starts <acervo> on a free port; sets api_base.
start_acervo() {
  local log=$scratch/acervo.out
  "$1" --port 0 "${@:2}" >"$log" 2>"$scratch/acervo.err" &
  pids+=($!)
  for _ in $(seq 100); do
    api_base=$(head -n1 "$log" 2>/dev/null || true)
    [ -n "$api_base" ] && return 0
    sleep 0.1
  done
  echo "acervo did not start"; cat "$scratch/acervo.err"; return 1
}
