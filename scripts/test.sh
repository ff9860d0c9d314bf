#!/usr/bin/env bash
# Sets up the machine, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test through CTest under a virtual X server. Then builds the
# libFuzzer targets with clang and gives each a short run on its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

JOBS=$(nproc)
BUILD="$ROOT/build/test"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSONDRELL_SANITIZE=ON \
  -DSONDRELL_TESTS=ON -DSONDRELL_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 300

# Fuzz smoke runs: a few seconds each, seeded from fuzz/corpus/<target>/.
FUZZ="$ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSONDRELL_FUZZ=ON -DSONDRELL_TESTS=OFF -DSONDRELL_BENCHMARKS=OFF >/dev/null
cmake --build "$FUZZ" -j "$JOBS"
shopt -s nullglob
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus="$ROOT/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz smoke: $name"
  "$FUZZ/fuzz/$name" -max_total_time=5 -rss_limit_mb=4096 -print_final_stats=0 "$work" \
    >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "all tests and fuzz smoke runs passed"
