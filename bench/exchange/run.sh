#!/usr/bin/env bash
# Exchange export and import of 1,000,000 rows beside the sqlite3 tool copying the same rows
# between two files (ATTACH and INSERT ... SELECT). Prints, step by step, times, ratios to the
# tool, peak memory and the longest stall of the UI thread during the window's import. CPU time
# is the figure to compare on a loaded machine.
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
  # Export, store to file: the tool, ours inside SQLite (as shuxia-cli does), and ours from the
  # grid's records (as the window does; the store read that fills the grid is its own figure).
  cp "$template" "$work/tool.LSX"
  read -r s_wall s_cpu s_kb < <(measure sqlite3 "$work/source.mdb" \
    "ATTACH '$work/tool.LSX' AS x; INSERT INTO x.电视直播源 ($columns) SELECT $columns FROM main.电视直播源 ORDER BY ID;")
  rm -f "$work/store.LSX"
  read -r d_wall d_cpu d_kb < <(measure "$bench" export-store "$work/source.mdb" "$work/store")
  d_count=$(sqlite3 "$work/store.LSX" "SELECT count(*) FROM 电视直播源")
  rm -f "$work/ours.LSX"
  read -r e_wall e_cpu e_kb < <(measure "$bench" export "$work/source.mdb" "$work/ours")
  read -r _ read_ms _ export_ms _ e_rows _ _ _ e_step_cpu _ copy_ms _ ui_ms _ < "$work/out"
  e_count=$(sqlite3 "$work/ours.LSX" "SELECT count(*) FROM 电视直播源")
  e_step_s=$(awk -v ms="$e_step_cpu" 'BEGIN { printf "%.2f", ms / 1000 }')
  echo "export rows=$rows run=$run sqlite3: ${s_wall}s wall ${s_cpu}s cpu peak $((s_kb / 1024))MB"
  echo "  store->file (cli): ${d_wall}s wall ${d_cpu}s cpu peak $((d_kb / 1024))MB ($d_count rows)" \
    "| ratio cpu=$(ratio "$d_cpu" "$s_cpu")"
  echo "  grid records->file (window): writing step ${e_step_s}s cpu ${export_ms}ms wall ($e_count rows)" \
    "| ratio cpu=$(ratio "$e_step_s" "$s_cpu")"
  echo "  copying the records out of the grid's rows (on the export's worker): ${copy_ms}ms;" \
    "the window's export command holds the UI thread ${ui_ms}ms"
  echo "  whole bench process (store read for the grid ${read_ms}ms, then the export twice: the timed steps," \
    "then the window's command on its own thread): ${e_wall}s wall ${e_cpu}s cpu peak $((e_kb / 1024))MB"

  # Import: the exchange file's rows appended to an empty store (WAL, as the program keeps it).
  fresh() { cp "$template" "$1"; sqlite3 "$1" "PRAGMA journal_mode=WAL;" >/dev/null; }
  fresh "$work/tool.mdb"
  read -r s_wall s_cpu s_kb < <(measure sqlite3 "$work/tool.mdb" \
    "ATTACH '$work/ours.LSX' AS x; INSERT INTO main.电视直播源 ($columns) SELECT $columns FROM x.电视直播源 ORDER BY ID;")
  fresh "$work/plain.mdb"
  read -r p_wall p_cpu p_kb < <(measure "$bench" import-store "$work/ours.LSX" "$work/plain.mdb")
  p_count=$(sqlite3 "$work/plain.mdb" "SELECT count(*) FROM 电视直播源")
  fresh "$work/rows.mdb"
  read -r r_wall r_cpu r_kb < <(measure "$bench" import-rows "$work/ours.LSX" "$work/rows.mdb")
  read -r _ _ _ _ _ r_ms _ r_rows_ms _ r_kept < "$work/out"
  fresh "$work/store.mdb"
  read -r i_wall i_cpu i_kb < <(measure "$bench" import "$work/ours.LSX" "$work/store.mdb")
  read -r _ import_ms _ i_rows _ stall_ms _ i_step_cpu _ idle_ms _ append_ms < "$work/out"
  i_count=$(sqlite3 "$work/store.mdb" "SELECT count(*) FROM 电视直播源")
  echo "import rows=$rows run=$run sqlite3: ${s_wall}s wall ${s_cpu}s cpu peak $((s_kb / 1024))MB"
  echo "  file->store up to the commit (cli): ${p_wall}s wall ${p_cpu}s cpu peak $((p_kb / 1024))MB ($p_count rows)" \
    "| ratio cpu=$(ratio "$p_cpu" "$s_cpu")"
  echo "  file->store + rows read back for the grid: ${r_wall}s wall ${r_cpu}s cpu peak $((r_kb / 1024))MB" \
    "($r_kept rows kept; reading them ${r_rows_ms}ms of ${r_ms}ms)"
  echo "  window import until the grid shows the rows: ${i_wall}s wall ${i_cpu}s cpu peak $((i_kb / 1024))MB" \
    "($i_count stored, $i_rows in the grid after ${import_ms}ms wall ${i_step_cpu}ms cpu)" \
    "| ratio cpu=$(ratio "$i_cpu" "$s_cpu")"
  echo "  UI thread: longest stall ${stall_ms}ms during the import (${idle_ms}ms while idle before it;" \
    "handing the rows to the grid ${append_ms}ms)"
done
