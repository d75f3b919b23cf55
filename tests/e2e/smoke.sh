#!/usr/bin/env bash
# Catches a program that does not come up: starts the real executable on a display (Xvfb) in an
# empty folder, waits for its window, checks that the store was created with its table, and
# takes a screenshot (left in the folder named by SHUXIA_SMOKE_SHOT, if set).
set -euo pipefail
exe=$(readlink -f "$1")
unset QT_QPA_PLATFORM # the real window, on the X display
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
SHUXIA_HOME="$home" "$exe" >"$home/out.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '直播节目源管理与检测 V1.4'; then
    window_up=1
    break
  fi
  sleep 0.1
done
[[ "${window_up:-0}" == 1 ]] || { echo "FAIL: no main window"; cat "$home/out.log"; exit 1; }
for _ in $(seq 1 50); do [[ -f "$home/节目源.mdb" ]] && break; sleep 0.1; done
# The program may still be opening the store (slow under sanitizers): wait for its lock.
table=$(sqlite3 -cmd ".timeout 10000" "$home/节目源.mdb" "SELECT name FROM sqlite_master WHERE type='table' AND name='电视直播源'")
[[ "$table" == "电视直播源" ]] || { echo "FAIL: store has no table 电视直播源"; exit 1; }
kill -0 "$pid" || { echo "FAIL: program ended"; exit 1; }
if [[ -n "${SHUXIA_SMOKE_SHOT:-}" ]]; then
  import -window root "$SHUXIA_SMOKE_SHOT"
fi
echo "smoke: window up, store created"
