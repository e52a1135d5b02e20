#!/usr/bin/env bash
# Static checks: every C++ source follows .clang-format, and clang-tidy's
# checks in .clang-tidy find nothing. Run from anywhere; uses build-tidy/ for
# the compile commands that clang-tidy needs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy reads the flags of each translation unit from a configured build.
cmake -S . -B build-tidy -DLPT_BUILD_BENCH=OFF -DLPT_BUILD_HELP=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Generated moc sources must exist for the translation units that include them.
cmake --build build-tidy -j"$jobs" --target lpt_app lpt_test_main >/dev/null
mapfile -t units < <(git ls-files 'src/*.cpp' 'inpout32/*.cpp')
echo "clang-tidy: ${#units[@]} translation units"
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p build-tidy --quiet 2>/dev/null
