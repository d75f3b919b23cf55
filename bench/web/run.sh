#!/usr/bin/env bash
# Start-up to the first painted grid on a store of 100,000 rows, without the side panel and with
# it, alternating, each in a fresh process (RUNS pairs, 5 unless set); then the resident memory after 5 s at rest.
# Usage: bench/web/run.sh BUILD_DIR (configured with -DSHUXIA_BUILD_BENCH=ON). Needs a display:
# it starts Xvfb itself when none is set.
set -euo pipefail
build=$(readlink -f "${1:-build-bench}")
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi
bench="$build/bench/web/bench_web_startup"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM

cp "$(dirname "$0")/../../resources/store_template.db" "$work/节目源.mdb"
sqlite3 "$work/节目源.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
  INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息)
  SELECT 'CCTV-' || (i % 200) || ' 高清频道', 'http://192.0.2.' || (i % 250) || ':8080/live/stream' || i || '.m3u8',
         '2026年12月15日' || (i / 50000) || '时' || ((i / 1000) % 60) || '分',
         CASE i % 4 WHEN 0 THEN '有效 850MS' WHEN 1 THEN '失效' WHEN 2 THEN '超时' ELSE NULL END FROM n;"

runs=${RUNS:-5}
for run in $(seq 1 "$runs"); do
  for mode in off on; do
    if [[ $mode == off ]]; then no_panel=(SHUXIA_NO_WEB_PANEL=1); else no_panel=(); fi
    echo -n "run=$run "
    env "${no_panel[@]}" SHUXIA_HOME="$work" SHUXIA_BENCH_LAUNCH_NS="$(date +%s%N)" "$bench" 2>/dev/null
  done
done | tee "$work/runs.txt"

# Medians of the grid's first paint from launch, per mode.
for mode in off on; do
  sed -n "s/.*panel=$mode .*from launch \([0-9]*\)).*/\1/p" "$work/runs.txt" | sort -n |
    awk -v mode="$mode" '{ v[NR] = $1 } END { printf "median panel=%s grid_painted_from_launch_ms=%d (%d runs)\n", mode, v[int((NR + 1) / 2)], NR }'
done
