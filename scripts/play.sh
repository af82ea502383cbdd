#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDF_BUILD_TESTS=OFF -DDF_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
exec build/bin/doodlefix "$@"
