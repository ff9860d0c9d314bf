#!/usr/bin/env bash
# Sets up the machine, builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test through CTest under a virtual X server. The same build makes the libFuzzer
# targets, and each gets a short run on its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# Each phase's time (a monotonic clock: the kernel's uptime) is printed in a table at the end of every
# run, passed or failed.
PHASES=()
PHASE_NAME=""
PHASE_START=0
RUN_START=$(cut -d' ' -f1 /proc/uptime)
# phase NAME: ends the running phase and starts NAME (none with an empty NAME).
phase() {
  local now
  now=$(cut -d' ' -f1 /proc/uptime)
  if [ -n "$PHASE_NAME" ]; then
    PHASES+=("$(awk -v n="$PHASE_NAME" -v a="$PHASE_START" -v b="$now" 'BEGIN { printf "  %-34s %7.1f s", n, b - a }')")
  fi
  PHASE_NAME=$1
  PHASE_START=$now
}
list_phases() {
  phase ""
  echo "==== Phase times ===="
  if [ ${#PHASES[@]} -ne 0 ]; then printf '%s\n' "${PHASES[@]}"; fi
  awk -v a="$RUN_START" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { printf "  %-34s %7.1f s\n", "total", b - a }'
}

trap list_phases EXIT

phase "set-up"
bash scripts/setup.sh

# Every build of this script goes through ccache, whose cache lies outside the checkout (in the
# user's cache folder), so a later run on this machine reuses it; paths below the checkout are
# hashed relative to it.
export CCACHE_BASEDIR="$ROOT"
# The targets' precompiled headers hold no file times, and the objects built on them differ with the
# header's content only: the cache may serve them. (So a test build's banner may show the build date
# of a cached object.)
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# The cache key of a file is read from the include list the compiler writes anyway, not from a
# preprocessor run of its own before each compile that misses: a cold build compiles each file once.
export CCACHE_DEPEND=1

phase "layer and format checks"
# No folder of the application includes a later one.
python3 scripts/check_layers.py

# Every C++ file of the project is as clang-format leaves it.
bash scripts/check_format.sh

# The build takes several GB: say how much room there is, so a build that
# runs out of disk is plain from the log.
df -h "$ROOT" | sed 's/^/disk: /'

JOBS=$(nproc)
BUILD="$ROOT/build/test"
phase "configure"
# One clang build serves the tests, the benchmarks and the fuzz targets: clang compiles this tree
# with the sanitizers about twice as fast as GCC, and a second build for the fuzzers is not needed.
# Debug information is kept to line tables, which is all the sanitizers' stack traces read. lld
# links the large test binaries several times faster than the default linker.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRELL_SANITIZE=ON \
  -DSONDRELL_FUZZ=ON -DSONDRELL_LINE_TABLES=ON -DSONDRELL_WERROR=ON -DSONDRELL_TESTS=ON \
  -DSONDRELL_BENCHMARKS=ON -DSONDRELL_LINKER=lld >/dev/null
phase "build"
cmake --build "$BUILD" -j "$JOBS"
phase "link check"
# No library uses a function that only a later layer's library defines: a declaration in an early
# layer with its definition in a later one passes the include check, the built libraries show it.
python3 scripts/check_links.py "$BUILD"

# A message box in a test never waits for a user: a stand-in zenity says on the test's error
# stream what it would have shown and answers as a closed box. Tests with their own stand-in put
# it first on PATH.
NODIALOGS="$BUILD/nodialogs"
mkdir -p "$NODIALOGS"
printf '#!/bin/sh\necho "zenity (not shown in tests): $*" >&2\nexit 1\n' >"$NODIALOGS/zenity"
chmod +x "$NODIALOGS/zenity"
export PATH="$NODIALOGS:$PATH"

# GCC 12's sanitizer runtime misreads some dynamic TLS blocks (llvmpipe's among them) as carrying
# an old glibc header, and the leak checker's tracer then crashes at the exit of a test whose body
# passed ("Tracer caught signal 11"). Not intercepting __tls_get_addr avoids that; the clang build
# runs the same way.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"

SCREEN="-screen 0 1280x1024x24"
# Under load the shared X server now and then refuses a test's connection (a device that cannot
# be made, a window system that does not start). The tests that fail in a run therefore run once
# more, one at a time on an X server of their own; a fault of ours fails both times. Every test
# that needed its second attempt is listed at the end of the log.
RETRIED="$BUILD/retried-tests.txt"
: >"$RETRIED"
list_retried() {
  echo "==== Tests that needed a second attempt ===="
  if [ -s "$RETRIED" ]; then sed 's/^/  /' "$RETRIED"; else echo "  none"; fi
}
trap 'list_retried; list_phases' EXIT

# run_tests [--build DIR] VAR=VALUE... -- CTEST-ARGUMENTS...: runs the selected tests of the build
# (the main one unless given) under a virtual X server of their own with the variables set, and the
# failed ones once more.
run_tests() {
  local build="$BUILD"
  if [ "$1" = "--build" ]; then build=$2; shift 2; fi
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  local failed="$build/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed"
  if env "${vars[@]}" xvfb-run -a -s "$SCREEN" ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"; then
    return 0
  fi
  [ -s "$failed" ] || return 1
  local first
  first=$(cut -d: -f2- "$failed")
  echo "Running the failed tests once more, one at a time:"
  echo "$first" | sed 's/^/  /'
  env "${vars[@]}" xvfb-run -a -s "$SCREEN" ctest --test-dir "$build" --output-on-failure --timeout 300 \
    --rerun-failed || return 1
  echo "$first" >>"$RETRIED"
}

# Tests name temporary files after their process number, which the system hands out again in time:
# every run gets a temporary folder of its own, emptied first, so that nothing an earlier run left
# behind stands at a name a test is given.
export TMPDIR="$BUILD/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

# Here every GL back end must start: a fixture whose context does not come up fails instead of
# skipping itself.
# Tests that send X input (labelled own_x where they are declared: see sondrell_add_tests) need
# the pointer and keyboard focus of their X server, which any other test's window could take: each
# runs on an X server of its own (scripts/own_x_server.sh). So do the program tests. They run
# afterwards, one per processor. Each waits for what it looks for (a drawn widget or region, a log
# line, a file, a message) with a generous deadline, never for a fixed time.
# In every phase CTest starts the longest tests first, by their times on two cores kept in
# tests/test_costs.txt (scripts/test_costs.py writes it from a run's log), so that no phase ends with
# one long test running alone.
phase "tests"
run_tests SONDRELL_REQUIRE_GL=all -- -j "$JOBS" -LE own_x
phase "tests with X input, each on its own X server"
# Among them the idle program's share of a processor, which is bounded against a bare program that
# wakes as often, measured beside it: what the other tests add to the wake-ups of one they add to both.
run_tests SONDRELL_REQUIRE_GL=all -- -j "$JOBS" -L own_x

# The GL suites again on the oldest contexts the back ends accept: OpenGL 2.1 and OpenGL ES 2.0,
# where the driver would otherwise hand out 4.5 compatibility and ES 3.2 contexts. Only GL2 and ES2
# can come up there, and they must; only their cases run.
phase "tests on GL 2.1 and ES 2.0"
run_tests MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLES_VERSION_OVERRIDE=2.0 SONDRELL_REQUIRE_GL=GL2,ES2 -- \
  -j "$JOBS" -R '^GL[A-Za-z]*/(GL2|ES2)$'

# The code that runs threads once more under ThreadSanitizer, which cannot share a build with
# AddressSanitizer: a build of its own that makes only the test files whose code runs threads
# (tests/CMakeLists.txt). The framework's binary holds the suites of sockets, MIDI, zero-conf, the
# hand-off, the main loop, the monitors, the application object, the event and notification queues,
# the analytics sender, the power watch and the audio back end; the views' binary those of the
# connections dialog with its browsers; the program tests' binary one short run of the program with
# all its threads at once, playing a document with OSC, a touch and the MCP endpoint (its suite runs
# on an X server of its own, as there). Every suite of these binaries runs: suites are picked by the
# binary that holds them, never by a pattern of their names, and the log lists each. A race or a
# lock-order inversion fails the test that showed it. The suppressions (scripts/tsan.supp) name only
# libraries built without the sanitizer, each with its reason.
TSAN_BUILD="$ROOT/build/tsan"
TSAN_BINARIES=(v_test zb_connections_test zb_routing_test zb_network_test zb_mcp_test zb_views_test main_test)
TSAN_LABELS="^($(IFS='|'; echo "${TSAN_BINARIES[*]}"))\$"
phase "ThreadSanitizer build"
CC=clang CXX=clang++ cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRELL_TSAN=ON \
  -DSONDRELL_LINE_TABLES=ON -DSONDRELL_WERROR=ON -DSONDRELL_TESTS=ON -DSONDRELL_BENCHMARKS=OFF \
  -DSONDRELL_LINKER=lld >/dev/null
cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_BINARIES[@]}"
phase "tests under ThreadSanitizer"
TSAN_SUITES=$(ctest --test-dir "$TSAN_BUILD" -N -L "$TSAN_LABELS" | sed -n 's/^ *Test *#[0-9]*: //p')
echo "Suites under ThreadSanitizer ($(echo "$TSAN_SUITES" | wc -l)):"
echo "$TSAN_SUITES" | sed 's/^/  /'
TSAN_ENV=(TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp second_deadlock_stack=1 history_size=4")
run_tests --build "$TSAN_BUILD" "${TSAN_ENV[@]}" -- -j "$JOBS" -L "$TSAN_LABELS"

# Fuzz smoke runs: a few seconds each, seeded from fuzz/corpus/<target>/ with the format's dictionary
# (fuzz/<target>.dict) where there is one, as many at once as there are processors. Before that, each
# target runs once on every one of its seeds at the readers' limits that would take the run's time
# if they were mutated (tens of thousands of controls, megabytes of text: fuzz/limit_seeds.py writes
# them for the run, each target's in its own job, beside the other targets' runs). The targets with
# such seeds start first, as the longest. A failed run prints the end of its log and fails the phase
# once all have ended; each line of a run says how long it took.
df -h "$ROOT" | sed 's/^/disk: /'
phase "fuzz runs"
HEAVY_SEEDS="$BUILD/fuzz/heavy-seeds"
rm -rf "$HEAVY_SEEDS"
mapfile -t HEAVY_TARGETS < <(python3 fuzz/limit_seeds.py --list-heavy "$HEAVY_SEEDS")
# fuzz_smoke NAME: writes the target's heavy seeds and runs it on them, then on a copy of its seeds.
fuzz_smoke() {
  local name=$1 work corpus="$ROOT/fuzz/corpus/$1" options=() heavy=() start
  start=$(cut -d' ' -f1 /proc/uptime)
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  [ -f "$ROOT/fuzz/$name.dict" ] && options+=("-dict=$ROOT/fuzz/$name.dict")
  if python3 fuzz/limit_seeds.py --heavy "$HEAVY_SEEDS" "$name" >"$work.log" 2>&1; then
    [ -d "$HEAVY_SEEDS/$name" ] && heavy=("$HEAVY_SEEDS/$name"/*)
    if { [ ${#heavy[@]} -eq 0 ] || "$BUILD/fuzz/$name" -rss_limit_mb=4096 "${heavy[@]}"; } >>"$work.log" 2>&1 &&
      "$BUILD/fuzz/$name" -max_total_time=5 -rss_limit_mb=4096 -print_final_stats=0 "${options[@]}" "$work" \
        >>"$work.log" 2>&1; then
      echo "fuzz smoke: $name ($(awk -v a="$start" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { printf "%.1f s", b - a }'))"
      rm -rf "$work" "$work.log" "$HEAVY_SEEDS/$name"
      return 0
    fi
  fi
  echo "fuzz smoke FAILED: $name"
  tail -50 "$work.log"
  rm -rf "$work" "$work.log" "$HEAVY_SEEDS/$name"
  return 1
}
shopt -s nullglob
fuzz_targets=("${HEAVY_TARGETS[@]}")
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  [[ " ${HEAVY_TARGETS[*]} " == *" $name "* ]] || fuzz_targets+=("$name")
done
fuzz_pids=()
for name in "${fuzz_targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  fuzz_smoke "$name" &
  fuzz_pids+=($!)
done
fuzz_failed=0
for pid in "${fuzz_pids[@]}"; do wait "$pid" || fuzz_failed=1; done
[ "$fuzz_failed" -eq 0 ] || exit 1
echo "all tests and fuzz smoke runs passed"
