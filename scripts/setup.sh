#!/usr/bin/env bash
# Installs every Debian package the program, its tests, benchmarks and fuzz
# targets need, and the node packages of the font build (scripts/fonts) and of
# the MCP end-to-end test (tests/mcp_sdk). Does nothing when all of them are
# already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  clang-format clang-tidy
  # libraries
  libpoco-dev libzmq3-dev liblua5.1-0-dev lua-bit32-dev lua-compat53-dev
  libglm-dev libmsgpack-cxx-dev glslang-dev glslang-tools spirv-cross
  libspirv-cross-c-shared-dev libfreetype-dev libglfw3-dev libepoxy-dev
  juce-modules-source libasound2-dev libcurl4-openssl-dev libstb-dev
  libutfcpp-dev liboscpack-dev libavahi-client-dev
  libavahi-compat-libdnssd-dev zlib1g-dev cppzmq-dev libdbus-1-dev
  # font build: source faces and fontTools (node and npm are checked below)
  fonts-dejavu-core fonts-noto-cjk python3-fonttools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libbenchmark-tools python3-scipy
  xvfb xauth x11-utils libx11-dev libgl1-mesa-dri libegl-mesa0 libgles2 mesa-utils
  zenity xdg-utils xdotool liblo-tools avahi-daemon avahi-utils dbus iproute2
  python3-zmq python3-msgpack
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# node may come from another source than Debian, whose own npm package then conflicts.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The node packages of the font build and of the MCP end-to-end test (the MCP SDK's client),
# exactly as locked; each skipped while its lock is unchanged.
root="$(cd "$(dirname "$0")/.." && pwd)"
for dir in "$root/scripts/fonts" "$root/tests/mcp_sdk"; do
  stamp="$dir/node_modules/.sondrell-package-lock.json"
  if ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
done
