#!/usr/bin/env bash
# Text import of 100,000 and 1,000,000 "name,url" lines beside the sqlite3 tool's .import of the
# same rows into a table of the same schema. Prints both times, their ratio and peak memory.
# Usage: bench/import/run.sh BUILD_DIR (configured with -DSHUXIA_BUILD_BENCH=ON, Release).
# Times are wall clock and CPU (user + system); on a busy machine the CPU ratio is the steadier.
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/import/bench_import"
template="$(dirname "$0")/../../resources/store_template.db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The list as users get it, and the same rows as the sqlite3 tool's CSV (ID, name, URL, add time,
# status): the tool gets its rows already cut into fields.
make_lists() { # rows
  awk -v n="$1" -v list="$work/list$1.txt" -v csv="$work/rows$1.csv" 'BEGIN {
    for (i = 1; i <= n; i++) {
      name = "中央电视台综合频道" i " 高清"
      url = "http://192.0.2." (i % 250) ":8080/live/stream" i ".m3u8"
      printf "%s,%s\r\n", name, url > list
      printf "%d,%s,%s,2026年12月15日9时5分3秒,\n", i, name, url > csv
    }
  }'
}

# Prints: wall seconds, CPU seconds, peak resident kB. The command's own output goes to $work/out.
measure() {
  /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

# What the import program holds before it reads any list.
: > "$work/empty.txt"
cp "$template" "$work/e.mdb"
read -r _ _ base_kb < <(measure "$bench" "$work/empty.txt" "$work/e.mdb")
echo "baseline: bench_import on an empty list peaks at $((base_kb / 1024))MB"

for rows in 100000 1000000; do
  make_lists "$rows"
  list="$work/list$rows.txt"
  size_kb=$(( $(stat -c %s "$list") / 1024 ))
  for run in 1 2 3; do
    cp "$template" "$work/s.mdb"
    sqlite3 "$work/s.mdb" "PRAGMA journal_mode=WAL;" >/dev/null
    read -r s_wall s_cpu s_kb < <(measure sqlite3 "$work/s.mdb" ".import --csv $work/rows$rows.csv 电视直播源")
    s_count=$(sqlite3 "$work/s.mdb" "SELECT count(*) FROM 电视直播源")

    cp "$template" "$work/i.mdb"
    read -r i_wall i_cpu i_kb < <(measure "$bench" "$list" "$work/i.mdb")
    read -r _ read_ms _ import_ms _ < "$work/out"
    i_count=$(sqlite3 "$work/i.mdb" "SELECT count(*) FROM 电视直播源")

    ratio=$(awk -v a="$i_wall" -v b="$s_wall" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    cpu_ratio=$(awk -v a="$i_cpu" -v b="$s_cpu" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    mem=$(awk -v m="$i_kb" -v f="$size_kb" 'BEGIN { printf "%.2f", m / f }')
    mem_above=$(awk -v m="$i_kb" -v b="$base_kb" -v f="$size_kb" 'BEGIN { printf "%.2f", (m - b) / f }')
    echo "rows=$rows run=$run file=$((size_kb / 1024))MB" \
      "sqlite3: ${s_wall}s wall ${s_cpu}s cpu ${s_count} rows peak $((s_kb / 1024))MB |" \
      "import: ${i_wall}s wall ${i_cpu}s cpu ${i_count} rows peak $((i_kb / 1024))MB" \
      "(read and decode ${read_ms}ms, text to store ${import_ms}ms) |" \
      "ratio wall=$ratio cpu=$cpu_ratio | peak/file=$mem (above baseline $mem_above)"
  done
done
