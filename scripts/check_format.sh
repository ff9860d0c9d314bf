#!/usr/bin/env bash
# Fails when clang-format would change any of the project's own C++ files (the framework, the
# application, its entry point, tests, benchmarks and fuzz targets), listing each such file.
# Third-party code is not kept in these folders; generated files live in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- v src app tests benchmarks fuzz |
  grep -E '\.(c|cc|cpp|h|hpp)$')
[ "${#files[@]}" -gt 0 ] || { echo "check_format: no C++ files found" >&2; exit 1; }

# One clang-format run over all files; each change it would make is reported as "file:line:col: error".
status=0
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) || status=$?
mapfile -t bad < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*/\1/p' <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && [ "${#bad[@]}" -eq 0 ]; then
  echo "clang-format failed:" >&2
  echo "$report" >&2
  exit 1
fi
if [ "${#bad[@]}" -gt 0 ]; then
  echo "clang-format would change these files (run clang-format -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
