#!/usr/bin/env bash
# The longest UI-thread stall while a row is edited every 50 ms during a 1,000,000-line text
# import, with edits written on the UI thread ("direct") and through the store writer ("writer").
# Usage: bench/store/run_edit_stall.sh BUILD_DIR [LINES] [RUNS] (configured with -DSHUXIA_BUILD_BENCH=ON).
set -euo pipefail
build=${1:-build-bench}
lines=${2:-1000000}
runs=${3:-3}
bench="$build/bench/store/bench_edit_stall"
for mode in direct writer; do
  for run in $(seq "$runs"); do
    echo "run=$run $("$bench" "$lines" "$mode")"
  done
done
