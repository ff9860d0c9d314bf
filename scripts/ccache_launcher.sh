#!/bin/sh
# Runs one compile of the build through ccache (the compilers' launcher: cmake/Sondrell.cmake).
# Usage: ccache_launcher.sh CCACHE CHECKOUT BUILD COMPILER ARGUMENT...
#
# A precompiled header names the files it was made from by their absolute paths, so its bytes differ
# between two checkouts at different paths, and every object made with it would miss the cache in
# a fresh clone. After the compile that makes one, this writes beside it a checksum of what it was
# made from that leaves the paths of the checkout and of the build out (the arguments, and each file
# the compiler read with its content's hash); ccache hashes that file in place of the header's bytes
# (pch_external_checksum). The objects of two clones then share cache entries, and a header made
# from other content or with other arguments still gets another checksum.
set -eu
ccache=$1
checkout=$2
build=$3
shift 3
# A file embedded by the assembler (.incbin, cmake/Sondrell.cmake) is in no depfile, so ccache
# would hand back the old bytes after the file changed: such a compile bypasses the cache.
for arg in "$@"; do
  [ "$arg" = "-DSONDRELL_UNCACHED" ] && exec "$@"
done
CCACHE_PCH_EXTSUM=true
export CCACHE_PCH_EXTSUM
"$ccache" "$@"

pch=""
depfile=""
output=""
previous=""
for arg in "$@"; do
  case "$previous" in
    -o) output=$arg ;;
    -MF) depfile=$arg ;;
  esac
  [ "$arg" = "-emit-pch" ] && pch=yes
  previous=$arg
done
[ -n "$pch" ] && [ -n "$output" ] && [ -n "$depfile" ] || exit 0

# The depfile lists the header's inputs after "target:", with line continuations.
{
  printf '%s\n' "$@"
  sed -e 's/\\$//' "$depfile" | tr ' ' '\n' | grep -v -e '^$' -e ':$' | sort -u | xargs sha256sum
} | sed -e "s|$build|@build|g" -e "s|$checkout|@checkout|g" | sha256sum >"$output.sum.new"
mv -f "$output.sum.new" "$output.sum"
