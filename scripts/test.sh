#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the same suite
# again with the macOS side of the platform seam (the macOS personality, tests/macos) under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the Apple-target parse of every
# source file, and a short run of every fuzzer (clang, libFuzzer) on its seed corpus.
# --no-sanitize runs the macOS personality without sanitizers and skips the fuzzers.
# Usage: scripts/test.sh [--no-sanitize] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=1
if [[ ${1:-} == --no-sanitize ]]; then
  sanitize=0
  shift
fi

scripts/bootstrap.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}")
}

ctest_args=("$@")
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# One build serves both the macOS personality and the sanitizers: a second build of each would
# cost a 2-core machine a quarter of an hour.
if ((sanitize)); then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVROLIN_SANITIZE=ON -DTAVROLIN_MACOS_PERSONALITY=ON
else
  run_suite build-mac -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_MACOS_PERSONALITY=ON
fi
if ((sanitize)); then
  # The fuzzers: clang only, built apart from the application (see fuzz/).
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_BUILD_FUZZERS=ON \
    -DTAVROLIN_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
  cmake --build build-fuzz -j "$jobs" --target tavrolin_fuzzers
  (cd build-fuzz && ctest --output-on-failure --timeout 600 -L hardening "${ctest_args[@]}")
fi
