#!/usr/bin/env bash
# Runs every fuzzer (or the named ones) for longer than the test suite does, one after
# another at the lowest priority, and prints the executions each reached.
# Usage: scripts/fuzz.sh [SECONDS | Nruns] [fuzzer names...]
#   scripts/fuzz.sh 600                 ten minutes per fuzzer (default 60 seconds)
#   scripts/fuzz.sh 10000000runs jsonx  ten million inputs for jsonx_fuzzer
# New inputs collect in build-fuzz/fuzz/corpus/<name>/, failing inputs in
# build-fuzz/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
if [[ ${1:-} =~ ^([0-9]+)runs$ ]]; then
  limit=(-runs="${BASH_REMATCH[1]}")
  shift
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
  limit=(-max_total_time="$1")
  shift
fi

build="build-fuzz"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_BUILD_FUZZERS=ON \
    -DTAVROLIN_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
fi
cmake --build "$build" --target tavrolin_fuzzers

names=("$@")
if ((${#names[@]} == 0)); then
  for seeds in fuzz/corpus/*/; do
    names+=("$(basename "$seeds")")
  done
fi

# No allocation stacks: recording them slows the file-heavy fuzzers more than twofold as
# the stack store grows. Every check stays on; running the fuzzer on a saved input
# reproduces it with full stacks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Inputs take milliseconds, but the file-syncing fuzzers have stalled for 25 s while a build
# shared the disk; a minute still catches a real hang without ending a long run falsely.
per_input_limit=60
mkdir -p "$build/fuzz/artifacts"
status=0
for name in "${names[@]}"; do
  found=$build/fuzz/corpus/$name
  log=$build/fuzz/$name.log
  mkdir -p "$found"
  if nice -n 19 "$build/fuzz/${name}_fuzzer" "${limit[@]}" -max_len=262144 -print_final_stats=1 -timeout="$per_input_limit" -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/artifacts/$name-" "$found" "fuzz/corpus/$name" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    status=1
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  seconds=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-20s %12s executions  %8s per second  %s\n' "$name" "${executions:-?}" "${seconds:-?}" "$result"
done
exit "$status"
