#!/bin/sh
# Memory of long check runs. First the peak resident memory of `shuxia-cli check --all` (its own
# process) at 16 and 64 probes at once over lists of growing length: it should stay flat as the
# list grows. Then one process checks the same 2,000 sources three times in a row with 32 probes at
# once: resident memory, open descriptors and threads after each run (and before the first).
# Usage: bench/check/run_memory_bench.sh BUILD_DIR [SOURCES...]   (default: 500 1000 4000)
# Slow: the 4,000-source runs take a few minutes each on two cores.
set -eu
build="$1"
shift
[ "$#" -gt 0 ] || set -- 500 1000 4000
export QT_QPA_PLATFORM=offscreen
for jobs in 16 64; do
  for sources in "$@"; do
    "$build/bench/check/bench_check_cli" --cli "$build/src/cli/shuxia-cli" --sources "$sources" --jobs "$jobs" --wait 3000
  done
done
"$build/bench/check/bench_check_run" --sources 2000 --jobs 32 --wait 3000 --runs 3
