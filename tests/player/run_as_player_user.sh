#!/bin/sh
# Runs a test as a user that Debian's VLC agrees to run as: as root, the test runs as nobody,
# with its own home folder and a copy of the display's cookie that it can read.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
  cp "$XAUTHORITY" "$dir/Xauthority"
  XAUTHORITY="$dir/Xauthority"
  export XAUTHORITY
fi
chown -R nobody:nogroup "$dir"
HOME="$dir"
export HOME
setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
