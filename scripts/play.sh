#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Its own build folder: build/ keeps the tests that scripts/test.sh and the README's steps use.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDF_BUILD_TESTS=OFF -DDF_BUILD_BENCH=OFF
cmake --build build-play -j"$(nproc)"
exec build-play/bin/doodlefix "$@"
