#!/usr/bin/env bash
# Makes resources/store_template.db, the empty store that a new 节目源.mdb and every exchange
# file start from. Run it again only when the schema changes (and raise user_version).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/resources/store_template.db"
rm -f "$out"
sqlite3 "$out" <<'SQL'
PRAGMA page_size = 4096;
CREATE TABLE "电视直播源" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "节目名称" LONGTEXT,
  "直播地址" LONGTEXT,
  "添加时间" VARCHAR(255),
  "检测信息" VARCHAR(255),
  "分组" LONGTEXT,
  "属性" LONGTEXT,
  "选项" LONGTEXT,
  "备注" LONGTEXT
);
PRAGMA user_version = 2;
VACUUM;
SQL
echo "wrote $out ($(stat -c %s "$out") bytes)"
