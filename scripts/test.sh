#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# DF_SANITIZE=1 builds with the address and undefined-behaviour sanitizers (folder build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDF_BUILD_TESTS=ON -DDF_BUILD_BENCH=ON)
# CI builds fail on any compiler warning.
if [ "${CI:-}" = "true" ]; then
  flags+=(-DDF_WERROR=ON)
fi
if [ "${DF_SANITIZE:-0}" = "1" ]; then
  dir=build-asan
  flags+=(-DDF_SANITIZE=ON -DDF_BUILD_BENCH=OFF)
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
jobs=$(nproc)
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" -j"$jobs"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
