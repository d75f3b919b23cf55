#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz and
# runs each for the given seconds on a scratch copy of its seed corpus in fuzz/corpus, which is
# only read. Prints per target the inputs run and the crashes found; exits non-zero on any crash,
# leak, timeout or sanitizer report. Findings are kept in build-fuzz/findings/<target>/.
#   tools/fuzz.sh [seconds-per-target] [target...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=$root/build-fuzz

# Library assertions on, as in the test builds: a bound broken inside Qt's or the standard
# library's inline code is a finding too.
cmake -S "$root" -B "$build" -G Ninja -DSHUXIA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -DQT_FORCE_ASSERTS" >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" || exit 1

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

# Inputs go to files many times a second: keep them in memory where the machine allows.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=0
printf '%-18s %12s %8s\n' target executions crashes
for name in "${targets[@]}"; do
  binary=$build/fuzz/fuzz_$name
  [[ -x $binary ]] || { echo "$name: no fuzz target fuzz_$name"; failed=1; continue; }
  corpus=$scratch/$name
  findings=$build/findings/$name
  rm -rf "$findings" && mkdir -p "$findings"
  cp -r "$root/fuzz/corpus/$name" "$corpus"
  # A single input that takes 25 s is a hang; 2 GB is a runaway allocation.
  "$binary" "$corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$scratch/$name.log" 2>&1
  rc=$?
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$scratch/$name.log")
  # libFuzzer stops at the first finding and saves its input: one file per crash, leak, hang or
  # runaway allocation.
  crashes=$(find "$findings" -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' | wc -l)
  printf '%-18s %12s %8s\n' "$name" "${executions:-?}" "$crashes"
  if [[ $rc -ne 0 || $crashes -ne 0 ]]; then
    failed=1
    cp "$scratch/$name.log" "$findings/last.log"
    echo "---- $name (exit $rc); log and input in $findings"
    grep -E 'ERROR|runtime error|fuzz check failed|ALARM|^    #[0-9]' "$scratch/$name.log" | head -30
  fi
done
exit $failed
