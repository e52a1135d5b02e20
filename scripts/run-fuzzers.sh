#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds,
# starting from its seed corpus (fuzz/corpus/<target>/) and its dictionary
# (fuzz/<target>.dict) where there is one. Every target runs; the script fails
# if any of them finds a crash, leak, timeout or out-of-memory, and the input
# that caused it is left in BUILD_DIR/fuzz-artifacts/<target>/. Inputs that
# reach new code are kept in BUILD_DIR/fuzz-corpus/<target>/ for the next run.
#
#   scripts/run-fuzzers.sh SECONDS [BUILD_DIR]     (BUILD_DIR: build-fuzz)
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [BUILD_DIR]" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
jobs=$(nproc)

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
  -DLPT_BUILD_FUZZ=ON -DLPT_BUILD_TESTS=OFF -DLPT_BUILD_BENCH=OFF -DLPT_BUILD_HELP=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target lpt_fuzzers -j"$jobs"

mapfile -t targets < <(grep -v '^[[:space:]]*$' "$build/fuzz/fuzzers.txt")
# Leaks count as failures.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
# Caches that system libraries keep for the life of the process are not leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [[ -d "$root/fuzz/corpus/$target" ]] && seeds+=("$root/fuzz/corpus/$target")
  options=()
  [[ -f "$root/fuzz/$target.dict" ]] && options+=(-dict="$root/fuzz/$target.dict")
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" "${options[@]}" \
       "$corpus" "${seeds[@]}"; then
    echo "!! $target failed; inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
