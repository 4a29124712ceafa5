#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-asan
if [[ ! -f $dir/CMakeCache.txt ]]; then
  cmake -S . -B $dir -DCMAKE_BUILD_TYPE=Debug -DSHOOTER_SANITIZE=ON -DSHOOTER_BENCH=OFF >/dev/null
fi
cmake --build $dir -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd $dir && ctest --output-on-failure -j"$(nproc)")
