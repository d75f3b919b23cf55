#!/usr/bin/env bash
# Grid reload of 100,000 and 1,000,000 rows beside the sqlite3 tool reading the same rows to
# /dev/null. Usage: bench/store/run.sh BUILD_DIR (configured with -DSHUXIA_BUILD_BENCH=ON).
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/store/bench_reload"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_store() { # rows, path
  cp "$(dirname "$0")/../../resources/store_template.db" "$2"
  sqlite3 "$2" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
    INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息)
    SELECT 'CCTV-' || (i % 200) || ' 高清频道', 'http://192.0.2.' || (i % 250) || ':8080/live/stream' || i || '.m3u8',
           '2026年12月15日' || (i / 50000) || '时' || ((i / 1000) % 60) || '分',
           CASE i % 4 WHEN 0 THEN '有效 850MS' WHEN 1 THEN '失效' WHEN 2 THEN '超时' ELSE NULL END FROM n;"
}

seconds() { /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1; }
reload_ms() { "$bench" "$1" | sed -n 's/.*reload_ms \([0-9]*\).*/\1/p'; }

for rows in 100000 1000000; do
  db="$work/s$rows.mdb"
  make_store "$rows" "$db"
  sqlite3 "$db" "PRAGMA journal_mode=WAL;" >/dev/null
  for run in 1 2 3; do
    read -r s_wall s_kb < <(seconds sqlite3 "$db" "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息 FROM 电视直播源 ORDER BY ID")
    read -r g_wall g_kb < <(seconds "$bench" "$db")
    in_ms=$(reload_ms "$db")
    plain_ms=$(SHUXIA_PLAIN_HEAP=1 reload_ms "$db")
    ratio=$(awk -v a="$g_wall" -v b="$s_wall" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "rows=$rows run=$run sqlite3=${s_wall}s grid_process=${g_wall}s ratio=$ratio" \
      "reload_in_process=${in_ms}ms reload_plain_heap=${plain_ms}ms grid_peak=$((g_kb / 1024))MB"
  done
done
