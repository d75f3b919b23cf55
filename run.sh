#!/usr/bin/env bash
# Sets up, builds (Release), installs into dist/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/dist" >/dev/null
cmake --build build-release --target shuxia shuxia-cli
cmake --install build-release >/dev/null
exec ./dist/shuxia "$@"
