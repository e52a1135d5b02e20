#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds,
# starting from its seed corpus (fuzz/corpus/<target>/) and its dictionary
# (fuzz/<target>.dict) where there is one. Every target runs; the script fails
# if any of them finds a crash, leak, timeout or out-of-memory, and the input
# that caused it is left in BUILD_DIR/fuzz-artifacts/<target>/. Inputs that
# reach new code are kept in BUILD_DIR/fuzz-corpus/<target>/ for the next run.
# At the end it prints each target's executions, executions per second and the
# coverage it gained (edges and features of its whole corpus, before and after).
#
#   scripts/run-fuzzers.sh [-j JOBS] [--merge] SECONDS [BUILD_DIR]   (BUILD_DIR: build-fuzz)
#
#   -j, --jobs JOBS  parallel workers per target (libFuzzer's fork mode); by
#                    default one for a run under five minutes (as in CI), and
#                    every core for a longer one
#   --merge          afterwards, add what the run found to fuzz/corpus/<target>/,
#                    minimized (libFuzzer's -merge=1, hit counts left out): the
#                    fewest inputs that reach the code the seeds do not, so the
#                    seed corpus stays small; review and commit them
set -euo pipefail

usage() {
  echo "usage: $0 [-j JOBS] [--merge] SECONDS [BUILD_DIR]" >&2
  exit 2
}

jobs=
merge=0
positional=()
while [[ $# -gt 0 ]]; do
  case $1 in
    -j | --jobs)
      [[ $# -ge 2 ]] || usage
      jobs=$2
      shift 2
      ;;
    -j*) jobs=${1#-j}; shift ;;
    --jobs=*) jobs=${1#--jobs=}; shift ;;
    --merge) merge=1; shift ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [[ ${#positional[@]} -lt 1 || ${#positional[@]} -gt 2 || ! ${positional[0]} =~ ^[0-9]+$ ]]; then
  usage
fi
if [[ -n $jobs && ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  usage
fi
seconds=${positional[0]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${positional[1]:-$root/build-fuzz}
cores=$(nproc)
long_run=300
if [[ -z $jobs ]]; then
  if ((seconds >= long_run)); then jobs=$cores; else jobs=1; fi
fi

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
  -DLPT_BUILD_FUZZ=ON -DLPT_BUILD_TESTS=OFF -DLPT_BUILD_BENCH=OFF -DLPT_BUILD_HELP=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target lpt_fuzzers -j"$cores"

mapfile -t targets < <(grep -v '^[[:space:]]*$' "$build/fuzz/fuzzers.txt")
# Leaks count as failures.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
# Caches that system libraries keep for the life of the process are not leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# "EDGES FEATURES INPUTS" of the corpus in the given directories, as libFuzzer
# counts them when it loads them without fuzzing; "? ? ?" when it cannot.
corpus_coverage() {
  local figures
  figures=$("$@" -runs=0 2>&1 |
    sed -n 's/^#[0-9]*[[:space:]]*INITED cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/\1 \2 \3/p' |
    tail -n 1) || true
  echo "${figures:-? ? ?}"
}

# "EXECUTIONS PER_SECOND" of a run from its log; a fork-mode run reports its
# executions on its progress lines, its rate comes from the elapsed seconds.
run_figures() {
  awk -v elapsed="$2" '
    /^stat::number_of_executed_units:/ { executions = $2 }
    /^stat::average_exec_per_sec:/ { rate = $2 }
    /^#[0-9]+: cov:/ { progress = substr($1, 2); sub(/:$/, "", progress) }
    END {
      if (executions == "") executions = (progress == "" ? 0 : progress)
      if (rate == "") rate = (elapsed > 0 ? int(executions / elapsed) : executions)
      print executions, rate
    }' "$1"
}

# "BEFORE -> AFTER (+GAIN)" of two counts that may be "?".
change() {
  if [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then
    printf '%s -> %s (%+d)' "$1" "$2" $(($2 - $1))
  else
    printf '%s -> %s' "$1" "$2"
  fi
}

logs="$build/fuzz-logs"
mkdir -p "$logs"
status=0
summary=()
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/$target"
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  seed_dir="$root/fuzz/corpus/$target"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [[ -d $seed_dir ]] && seeds+=("$seed_dir")
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
  [[ -f "$root/fuzz/$target.dict" ]] && options+=(-dict="$root/fuzz/$target.dict")
  workers=()
  ((jobs > 1)) && workers+=(-fork="$jobs")

  read -r edges_before features_before inputs_before < <(corpus_coverage "$fuzzer" "${options[@]}" "$corpus" "${seeds[@]}")
  echo "== $target: ${seconds}s, $jobs worker(s)"
  log="$logs/$target.log"
  started=$SECONDS
  failed=0
  # New inputs go to the first directory, the build's corpus.
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" "${workers[@]}" \
       "$corpus" "${seeds[@]}" 2>&1 | tee "$log"; then
    echo "!! $target failed; inputs in $artifacts" >&2
    status=1
    failed=1
  fi
  read -r executions rate < <(run_figures "$log" $((SECONDS - started)))
  read -r edges_after features_after inputs_after < <(corpus_coverage "$fuzzer" "${options[@]}" "$corpus" "${seeds[@]}")

  merged=-
  if ((merge && !failed)); then
    mkdir -p "$seed_dir"
    echo "== $target: merging into fuzz/corpus/$target/"
    merge_log="$logs/$target.merge.log"
    # Without hit counts an input counts only for the code it reaches, which
    # keeps the additions to the few inputs that reach new code.
    if "$fuzzer" -merge=1 -use_counters=0 "${options[@]}" "$seed_dir" "$corpus" >"$merge_log" 2>&1; then
      merged=$(sed -n 's/^MERGE-OUTER: \([0-9]*\) new files.*/+\1/p' "$merge_log" | tail -n 1)
      merged=${merged:-+0}
    else
      tail -n 20 "$merge_log" >&2
      echo "!! $target: merge failed; see $merge_log" >&2
      status=1
      merged=failed
    fi
  fi
  summary+=("$(printf '%-20s %12s %10s  %-22s %-22s %-18s %s' "$target" "$executions" "$rate" \
    "$(change "$edges_before" "$edges_after")" "$(change "$features_before" "$features_after")" \
    "$(change "$inputs_before" "$inputs_after")" "$merged")")
done

echo
echo "== summary: ${seconds}s per target, $jobs worker(s); coverage of each corpus before -> after"
printf '%-20s %12s %10s  %-22s %-22s %-18s %s\n' target executions exec/s edges features inputs merged
printf '%s\n' "${summary[@]}"
exit $status
