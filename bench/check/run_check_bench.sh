#!/bin/sh
# Check runs over local streams: 100 sources one at a time, then 200 sources with 1, 4, 8, 16
# and 32 probes at once (each in its own process, so that peak memory is the run's own).
# Usage: bench/check/run_check_bench.sh BUILD_DIR
set -eu
bench="$1/bench/check/bench_check_run"
export QT_QPA_PLATFORM=offscreen
"$bench" --sources 100 --jobs 1 --wait 3000
for jobs in 1 4 8 16 32; do
  "$bench" --sources 200 --jobs "$jobs" --wait 3000
done
