#!/usr/bin/env bash
# Static checks: every C++ source follows .clang-format, and the checks of
# .clang-tidy find nothing in the program's sources.
#
#   scripts/check-sources.sh [BUILD_DIR]
#
# clang-tidy needs the compile commands and the generated moc sources of a
# configured and built tree: BUILD_DIR (build/ by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-$root/build}
jobs=$(nproc)

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure and build that tree first" >&2
  exit 1
fi
mapfile -t units < <(git ls-files 'src/*.cpp' 'inpout32/*.cpp')
echo "clang-tidy: ${#units[@]} translation units"
printf '%s\n' "${units[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
echo "static checks passed"
