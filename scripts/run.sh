#!/usr/bin/env bash
# Sets up the machine, builds the program in release mode and starts it.
# Without a DISPLAY it starts under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

BUILD="$ROOT/build/release"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSONDRELL_TESTS=OFF -DSONDRELL_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target sondrell

if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: starting Sondrell under a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bin/sondrell" "$@"
fi
exec "$BUILD/bin/sondrell" "$@"
