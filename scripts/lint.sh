#!/usr/bin/env bash
# clang-tidy over the project's C++ sources, using the Release build's compile commands.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t srcs < <(git ls-files -co --exclude-standard -- '*.cpp' | grep -v '^ui/')
[ ${#srcs[@]} -eq 0 ] && exit 0
printf '%s\n' "${srcs[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p build --quiet \
  --extra-arg=-Wno-unknown-warning-option 2>/dev/null
(cd ui && npx eslint . --max-warnings 0)
