#!/usr/bin/env bash
# M3U import of 1,000,000 entries (a name, three attributes and an address each) beside the
# sqlite3 tool's .import of the same rows into a table of the same schema; then the M3U export of
# those rows beside the tool writing the same rows out as CSV, and the export of rows already in
# memory as the window writes them. Prints times and ratios.
# Usage: bench/m3u/run.sh BUILD_DIR [ROWS]   (BUILD_DIR configured with -DSHUXIA_BUILD_BENCH=ON)
# Times are wall clock and CPU (user + system); on a busy machine the CPU ratio is the steadier.
set -euo pipefail
build=${1:-build-bench}
rows=${2:-1000000}
bench="$build/bench/m3u/bench_m3u"
template="$(dirname "$0")/../../resources/store_template.db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The playlist, and the same rows as the tool's CSV (ID, name, URL, add time, status, group,
# attributes, options, note): the tool gets its rows already cut into fields.
awk -v n="$rows" -v list="$work/list.m3u" -v csv="$work/rows.csv" 'BEGIN {
  print "#EXTM3U" > list
  for (i = 1; i <= n; i++) {
    name = "中央电视台综合频道" i " 高清"
    group = "分组" (i % 40)
    attrs = "-1 tvg-id=\"ch" i "\" tvg-logo=\"http://192.0.2.1/logo/" i ".png\" group-title=\"" group "\""
    url = "http://192.0.2." (i % 250) ":8080/live/stream" i ".m3u8"
    printf "#EXTINF:%s,%s\n%s\n", attrs, name, url > list
    gsub(/"/, "\"\"", attrs)
    printf "%d,%s,%s,2026年12月15日9时5分3秒,,%s,\"%s\",,\n", i, name, url, group, attrs > csv
  }
}'
size_mb=$(( $(stat -c %s "$work/list.m3u") / 1048576 ))

measure() { # prints: wall seconds, CPU seconds, peak resident MB
  /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%s %.2f %d\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

for run in 1 2 3; do
  cp "$template" "$work/s.mdb"
  sqlite3 "$work/s.mdb" "PRAGMA journal_mode=WAL;" >/dev/null
  read -r s_wall s_cpu s_mb < <(measure sqlite3 "$work/s.mdb" ".import --csv $work/rows.csv 电视直播源")
  s_count=$(sqlite3 "$work/s.mdb" "SELECT count(*) FROM 电视直播源")

  cp "$template" "$work/i.mdb"
  read -r i_wall i_cpu i_mb < <(measure "$bench" import "$work/list.m3u" "$work/i.mdb")
  i_detail=$(cat "$work/out")
  i_count=$(sqlite3 "$work/i.mdb" "SELECT count(*) FROM 电视直播源")
  echo "import rows=$rows run=$run file=${size_mb}MB |" \
    "sqlite3 .import: ${s_wall}s wall ${s_cpu}s cpu ${s_count} rows peak ${s_mb}MB |" \
    "m3u import: ${i_wall}s wall ${i_cpu}s cpu ${i_count} rows peak ${i_mb}MB ($i_detail) |" \
    "ratio wall=$(ratio "$i_wall" "$s_wall") cpu=$(ratio "$i_cpu" "$s_cpu")"

  read -r t_wall t_cpu _ < <(measure sqlite3 -csv "$work/i.mdb" \
    "SELECT ID, 节目名称, 直播地址, 添加时间, 检测信息, 分组, 属性, 选项, 备注 FROM 电视直播源 ORDER BY ID")
  t_size=$(( $(stat -c %s "$work/out") / 1048576 ))
  read -r e_wall e_cpu e_mb < <(measure "$bench" export "$work/i.mdb" "$work/out.m3u")
  e_detail=$(cat "$work/out")
  same=$(cmp -s "$work/out.m3u" "$work/list.m3u" && echo "same bytes as the list" || echo "DIFFERENT bytes")
  echo "export rows=$rows run=$run |" \
    "sqlite3 -csv: ${t_wall}s wall ${t_cpu}s cpu ${t_size}MB |" \
    "m3u export: ${e_wall}s wall ${e_cpu}s cpu peak ${e_mb}MB ($e_detail, $same) |" \
    "ratio wall=$(ratio "$e_wall" "$t_wall") cpu=$(ratio "$e_cpu" "$t_cpu")"

  # The window's road, from rows already in memory: only the phases are of interest here.
  read -r r_wall r_cpu r_mb < <(measure "$bench" export-rows "$work/i.mdb" "$work/rows.m3u")
  same=$(cmp -s "$work/rows.m3u" "$work/list.m3u" && echo "same bytes as the list" || echo "DIFFERENT bytes")
  echo "export from memory rows=$rows run=$run | ${r_wall}s wall ${r_cpu}s cpu peak ${r_mb}MB ($(cat "$work/out"), $same)"
done
