#!/usr/bin/env bash
# Runs every benchmark in bench/*/run.sh; each prints its figures and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in bench/*/run.sh; do
  echo "=== ${b%/run.sh}"
  bash "$b"
done
