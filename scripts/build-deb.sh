#!/usr/bin/env bash
# Builds the Debian package (Release) into build-deb/: the program in /usr/lib/shuxia, links in
# /usr/bin, the desktop entry, icon and MIME type; dependencies computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSHUXIA_PROGRAM_DIR=lib/shuxia >/dev/null
cmake --build build-deb --target shuxia shuxia-cli
(cd build-deb && cpack -G DEB)
ls -1 "$PWD"/build-deb/shuxia_*.deb
