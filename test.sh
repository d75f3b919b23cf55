#!/usr/bin/env bash
# Sets up and runs every test: a build with warnings as errors and library assertions, then the
# same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (SHUXIA_SKIP_SANITIZERS=1
# skips that), then a start of the real program under Xvfb, then every fuzz target for a short
# while (SHUXIA_SKIP_FUZZ=1 skips that). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test

jobs=$(nproc)
common=(-G Ninja -DSHUXIA_BUILD_TESTS=ON -DSHUXIA_WERROR=ON
  "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -DQT_FORCE_ASSERTS")

run_suite() { # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" "${common[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Tests that need a display get one; the others run offscreen. -noreset: the server would
  # otherwise reset whenever its last client leaves, refusing a test that connects meanwhile.
  xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

start=$(date +%s)
run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "test build: $(( $(date +%s) - start )) s"

if [[ "${SHUXIA_SKIP_SANITIZERS:-0}" != 1 ]]; then
  start=$(date +%s)
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSHUXIA_SANITIZE=ON
  echo "sanitizer build: $(( $(date +%s) - start )) s"
fi

if [[ "${SHUXIA_SKIP_FUZZ:-0}" != 1 ]]; then
  start=$(date +%s)
  tools/fuzz.sh "${SHUXIA_FUZZ_SECONDS:-45}"
  echo "fuzzing: $(( $(date +%s) - start )) s"
fi
