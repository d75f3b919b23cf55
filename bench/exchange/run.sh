#!/usr/bin/env bash
# Exchange export and import of 1,000,000 rows beside the sqlite3 tool copying the same rows
# between two files (ATTACH and INSERT ... SELECT). Prints times, ratios, peak memory and the
# longest stall of the UI thread during the window's import.
# Usage: bench/exchange/run.sh BUILD_DIR (configured with -DSHUXIA_BUILD_BENCH=ON, Release).
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/exchange/bench_exchange"
template="$(dirname "$0")/../../resources/store_template.db"
rows=${ROWS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

columns="节目名称, 直播地址, 添加时间, 检测信息"
cp "$template" "$work/source.mdb"
sqlite3 "$work/source.mdb" "PRAGMA journal_mode=WAL;" >/dev/null
sqlite3 "$work/source.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
  INSERT INTO 电视直播源 ($columns) SELECT '中央电视台综合频道' || i || ' 高清',
    'http://192.0.2.' || (i % 250) || ':8080/live/stream' || i || '.m3u8', '2026年12月15日9时5分3秒',
    CASE i % 3 WHEN 0 THEN '有效 120MS' WHEN 1 THEN '失效' ELSE '' END FROM n;"

# Prints: wall seconds, CPU seconds, peak resident kB. The command's own output goes to $work/out.
measure() {
  /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

for run in $(seq 1 "${RUNS:-3}"); do
  # Export: the store's rows into a fresh copy of the template.
  cp "$template" "$work/tool.LSX"
  read -r s_wall s_cpu s_kb < <(measure sqlite3 "$work/source.mdb" \
    "ATTACH '$work/tool.LSX' AS x; INSERT INTO x.电视直播源 ($columns) SELECT $columns FROM main.电视直播源 ORDER BY ID;")
  rm -f "$work/ours.LSX"
  read -r e_wall e_cpu e_kb < <(measure "$bench" export "$work/source.mdb" "$work/ours")
  read -r _ read_ms _ export_ms _ e_rows _ _ _ e_step_cpu < "$work/out"
  e_count=$(sqlite3 "$work/ours.LSX" "SELECT count(*) FROM 电视直播源")
  echo "export rows=$rows run=$run sqlite3: ${s_wall}s wall ${s_cpu}s cpu peak $((s_kb / 1024))MB |" \
    "ours: ${e_wall}s wall ${e_cpu}s cpu peak $((e_kb / 1024))MB ($e_count rows; store read ${read_ms}ms," \
    "file written ${export_ms}ms wall ${e_step_cpu}ms cpu) | ratio wall=$(ratio "$e_wall" "$s_wall") cpu=$(ratio "$e_cpu" "$s_cpu")"

  # Import: the exchange file's rows appended to an empty store (WAL, as the program keeps it).
  cp "$template" "$work/tool.mdb"
  sqlite3 "$work/tool.mdb" "PRAGMA journal_mode=WAL;" >/dev/null
  read -r s_wall s_cpu s_kb < <(measure sqlite3 "$work/tool.mdb" \
    "ATTACH '$work/ours.LSX' AS x; INSERT INTO main.电视直播源 ($columns) SELECT $columns FROM x.电视直播源 ORDER BY ID;")
  cp "$template" "$work/store.mdb"
  sqlite3 "$work/store.mdb" "PRAGMA journal_mode=WAL;" >/dev/null
  read -r i_wall i_cpu i_kb < <(measure "$bench" import "$work/ours.LSX" "$work/store.mdb")
  read -r _ import_ms _ i_rows _ stall_ms _ i_step_cpu < "$work/out"
  i_count=$(sqlite3 "$work/store.mdb" "SELECT count(*) FROM 电视直播源")
  echo "import rows=$rows run=$run sqlite3: ${s_wall}s wall ${s_cpu}s cpu peak $((s_kb / 1024))MB |" \
    "ours: ${i_wall}s wall ${i_cpu}s cpu peak $((i_kb / 1024))MB ($i_count rows stored, $i_rows in the grid" \
    "after ${import_ms}ms wall ${i_step_cpu}ms cpu) | ratio wall=$(ratio "$i_wall" "$s_wall") cpu=$(ratio "$i_cpu" "$s_cpu") |" \
    "longest UI stall ${stall_ms}ms"
done
