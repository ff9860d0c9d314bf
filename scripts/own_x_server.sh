#!/usr/bin/env bash
# own_x_server.sh COMMAND [ARGUMENT...]: runs the command on a virtual X server of its own, which
# ends with it. Tests that send X input need the pointer and keyboard focus of their server; with a
# server each, several of them can run at once. Xvfb picks a free display number itself and names
# it once it accepts connections.
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
stop_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop_server EXIT
number=""
if ! read -r -t 60 number <"$dir/display" || [ -z "$number" ]; then
  echo "own_x_server.sh: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
