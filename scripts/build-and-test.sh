#!/usr/bin/env bash
# Installs what is missing, runs the sanitizer builds, checks the sources and
# runs the fuzzers for a short time, then builds everything into build/ and runs
# every test; the last thing printed is ctest's summary.
# LPT_QUICK=1 skips the static checks, sanitizer builds and fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export CI="${CI:-}"
stage() { printf '\n==== %s ====\n' "$*"; }
logs=$(mktemp -d)
# Runs a step quietly; on failure shows the end of what it printed.
quiet() {
  local log="$logs/step.log"
  if ! "$@" >"$log" 2>&1; then
    tail -n 150 "$log"
    echo "FAILED: $*" >&2
    exit 1
  fi
  tail -n 3 "$log"
}

if [ "${LPT_QUICK:-0}" != 1 ]; then
  # Not the installed tree either: the sanitizer's dlopen stands between the
  # program and its RUNPATH, and the tree that is installed is the default build's.
  stage "AddressSanitizer + UndefinedBehaviorSanitizer: every test but the end-to-end and install ones"
  quiet cmake --preset asan -DLPT_WERROR=ON
  quiet cmake --build --preset asan -j"$jobs"
  quiet ctest --preset asan -j"$jobs" --timeout 300

  stage "static checks: clang-format, clang-tidy"
  quiet scripts/check-sources.sh build-asan

  stage "ThreadSanitizer: the timer and the run"
  quiet cmake --preset tsan -DLPT_WERROR=ON
  quiet cmake --build --preset tsan -j"$jobs"
  quiet ctest --preset tsan -j"$jobs" --timeout 300

  if [ -x scripts/run-fuzzers.sh ]; then
    stage "fuzzers"
    scripts/run-fuzzers.sh "${LPT_FUZZ_SECONDS:-12}"
  fi
fi

stage "build and test"
cmake --preset default -DLPT_WERROR="${CI:+ON}" >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs" --timeout 300
