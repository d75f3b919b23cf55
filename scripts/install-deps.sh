#!/usr/bin/env bash
# Installs the Debian packages the program needs (and with --test, what the tests need), only
# when some are missing. Uses sudo when not root.
set -euo pipefail

packages=(
  build-essential dpkg-dev cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev libcurl4-openssl-dev qt6-webengine-dev
  mdbtools-dev libmdb3
  libvlc-dev libvlc5 libvlc-bin vlc-plugin-base
  fonts-noto-cjk qt6-translations-l10n
  vlc mpv
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(ccache sqlite3 xvfb xauth x11-utils ffmpeg imagemagick time vlc
    clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
