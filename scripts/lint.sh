#!/usr/bin/env bash
# clang-tidy over the project's C++ sources, using the Release build's compile
# commands, then ESLint. --cxx runs only clang-tidy (make test runs ESLint apart).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t srcs < <(git ls-files -co --exclude-standard -- '*.cpp' | grep -v '^ui/')
if [ ${#srcs[@]} -gt 0 ]; then
  printf '%s\n' "${srcs[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p build --quiet \
    2>/dev/null
fi
[ "${1:-}" = --cxx ] || (cd ui && npx eslint . --max-warnings 0)
