#!/usr/bin/env bash
# Text export of 1,000,000 rows beside `sqlite3 -csv` writing the same rows to a file; removal of
# duplicates by URL and by name (10 % duplicates) beside the same statement in sqlite3; removal of
# 100,000 ticked rows out of 1,000,000. Usage: bench/export/run.sh BUILD_DIR [ROWS]
# (BUILD_DIR configured with -DSHUXIA_BUILD_BENCH=ON, best as a Release build).
set -euo pipefail
build=${1:-build-bench}
rows=${2:-1000000}
bench="$build/bench/export/bench_export"
template="$(dirname "$0")/../../resources/store_template.db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every tenth row repeats the URL of the row five before it and the name of the row three before.
make_store() { # path
  cp "$template" "$1"
  sqlite3 "$1" "PRAGMA journal_mode=WAL;" >/dev/null
  sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows),
    k(i, u, m) AS (SELECT i, CASE i % 10 WHEN 0 THEN i - 5 ELSE i END, CASE i % 10 WHEN 0 THEN i - 3 ELSE i END FROM n)
    INSERT INTO 电视直播源 (节目名称, 直播地址, 添加时间, 检测信息)
    SELECT 'CCTV-' || m || ' 高清频道', 'http://192.0.2.' || (u % 250) || ':8080/live/stream' || u || '.m3u8',
           '2026年12月15日' || (i / 50000) || '时' || ((i / 1000) % 60) || '分',
           CASE i % 4 WHEN 0 THEN '有效 850MS' WHEN 1 THEN '失效' WHEN 2 THEN '超时' ELSE NULL END FROM k;"
}

wall() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

make_store "$work/base.mdb"

for run in 1 2 3; do
  s=$(/usr/bin/time -f "%e" sqlite3 -csv "$work/base.mdb" \
        "SELECT 节目名称, 直播地址 FROM 电视直播源 ORDER BY ID" 2>&1 >"$work/sqlite.csv" | tail -1)
  line=$("$bench" export "$work/base.mdb" "$work/ours")
  ms=$(awk '{ print $4 }' <<<"$line")
  ours=$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')
  echo "export rows=$rows run=$run sqlite3_csv=${s}s ($(stat -c %s "$work/sqlite.csv") bytes) ours=${ours}s ($(awk '{ print $6 }' <<<"$line") bytes) ratio=$(ratio "$ours" "$s")"
done

for kind in urls names; do
  column=$([ "$kind" = urls ] && echo 直播地址 || echo 节目名称)
  for run in 1 2 3; do
    cp "$work/base.mdb" "$work/a.mdb"
    cp "$work/base.mdb" "$work/b.mdb"
    s=$(wall sqlite3 "$work/a.mdb" "DELETE FROM 电视直播源 WHERE ID NOT IN (SELECT max(ID) FROM 电视直播源 GROUP BY $column)")
    left=$(sqlite3 "$work/a.mdb" "SELECT count(*) FROM 电视直播源")
    line=$("$bench" dedupe-$kind "$work/b.mdb")
    st=$(awk '{ printf "%.3f", $6 / 1000 }' <<<"$line")
    rl=$(awk '{ printf "%.3f", $8 / 1000 }' <<<"$line")
    echo "dedupe-$kind rows=$rows run=$run sqlite3=${s}s left=$left ours_statement=${st}s ratio=$(ratio "$st" "$s") ours_reload=${rl}s ours_left=$(awk '{ print $4 }' <<<"$line")"
  done
done

for run in 1 2 3; do
  cp "$work/base.mdb" "$work/t.mdb"
  echo "delete-ticked run=$run $("$bench" delete-ticked "$work/t.mdb")"
done
