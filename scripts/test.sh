#!/usr/bin/env bash
# Runs every check and test. Each runner prints its own summary; the last line
# adds them up. Any failure makes the whole run fail.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
reports=build/test-reports
rm -rf "$reports" && mkdir -p "$reports"
failed_steps=()

step() {
  local name=$1
  shift
  echo
  echo "=== $name"
  if ! "$@"; then failed_steps+=("$name"); fi
}

step "format (clang-format, prettier)" scripts/format.sh --check
step "C++ lint (clang-tidy)" scripts/lint.sh --cxx
step "web: types and lint" bash -c 'cd ui && npx tsc --noEmit && npx eslint . --max-warnings 0'

# Unit tests get a time limit, so a hang fails fast instead of stalling CI.
step "C++ unit tests (ctest)" ctest --test-dir build -LE e2e --output-on-failure -j "$jobs" \
  --timeout 120 --output-junit "$PWD/$reports/ctest.xml"

# End-to-end tests start real windows, webviews and encoders; a few at a time
# keeps each of them well inside its time limits on a small machine.
e2e_jobs=$(( jobs / 3 > 1 ? jobs / 3 : 1 ))
step "end-to-end tests (ctest, Xvfb)" ctest --test-dir build -L e2e --output-on-failure \
  -j "$e2e_jobs" --output-junit "$PWD/$reports/ctest-e2e.xml"

asan_tests() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DPRAVELIN_SANITIZE=ON \
    -DPRAVELIN_UNIT_ONLY=ON -Wno-dev >/dev/null &&
    cmake --build build-asan -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- |^g?make\[[0-9]+\]: (Entering|Leaving)' ;
  test "${PIPESTATUS[0]}" -eq 0 &&
    ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs" --timeout 120 \
      --output-junit "$PWD/$reports/ctest-asan.xml"
}
step "C++ unit tests under ASan/UBSan" asan_tests

step "web unit tests (vitest)" bash -c "cd ui && npx vitest run --reporter=default \
  --reporter=junit --outputFile.junit=../$reports/vitest.xml"

if compgen -G "ui/e2e/*.browser.test.ts" >/dev/null; then
  step "browser tests (vitest + Chromium)" bash -c "cd ui && npx vitest run \
    --config vitest.browser.config.ts --reporter=default --reporter=junit \
    --outputFile.junit=../$reports/browser.xml"
fi

echo
node scripts/sum-junit.mjs "$reports"/*.xml
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "failed steps: ${failed_steps[*]}"
  exit 1
fi
