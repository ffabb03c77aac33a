#!/usr/bin/env bash
# Builds everything in dependency order: the generated model library, the web
# interface (the shell embeds it), then every C++ program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

# The model library first: the web interface's dev and preview servers serve
# it as /models/<id>.glb for browser tests; the shell downloads it from acervo.
if [ -x acervo/generate.sh ]; then
  echo "build: model library"
  acervo/generate.sh
fi

# The pictures the interface ships, drawn from that library; vite copies them into dist/.
echo "build: turntable pictures"
scripts/turntables.sh

echo "build: web interface"
(cd ui && npm run --silent build >/dev/null)

echo "build: C++ (Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -Wno-dev >/dev/null
quiet='^\[ *[0-9]+%\]|^-- |^g?make\[[0-9]+\]: (Entering|Leaving)'
set +e
cmake --build build -j "$jobs" 2>&1 | grep -Ev "$quiet"
status=${PIPESTATUS[0]}
set -e
exit "$status"
