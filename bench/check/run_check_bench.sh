#!/bin/sh
# Check runs over local streams: 100 sources one at a time, then 200 sources with 1, 4, 8, 16
# and 32 probes at once, then 200 playing sources with 1 and 16 (each in its own process, so that
# peak memory is the run's own).
# Usage: bench/check/run_check_bench.sh BUILD_DIR
set -eu
bench="$1/bench/check/bench_check_run"
export QT_QPA_PLATFORM=offscreen
"$bench" --sources 100 --jobs 1 --wait 3000
for jobs in 1 4 8 16 32; do
  "$bench" --sources 200 --jobs "$jobs" --wait 3000
done
# Playing streams only: what a run adds per row beyond libVLC's own time and the pause after
# each outcome, and how soon each outcome reaches the store.
for jobs in 1 16; do
  "$bench" --sources 200 --jobs "$jobs" --wait 3000 --valid-only
done
