#!/usr/bin/env bash
# Formats C++ with clang-format and TypeScript with Prettier; --check only reports.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t cxx < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' '*.h' '*.cc' | grep -v '^ui/')
if [ "${1:-}" = --check ]; then
  [ ${#cxx[@]} -eq 0 ] || clang-format --dry-run --Werror "${cxx[@]}"
  (cd ui && npx prettier --check . --log-level warn)
else
  [ ${#cxx[@]} -eq 0 ] || clang-format -i "${cxx[@]}"
  (cd ui && npx prettier --write . --log-level warn)
fi
