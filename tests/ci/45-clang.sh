#!/usr/bin/env bash
# The whole tree built with clang 14 as well, warnings as errors, and the suite run once on it: the
# two compilers warn about different things.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-clang
if [[ ! -f $dir/CMakeCache.txt ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B $dir -DCMAKE_BUILD_TYPE=Debug -DSHOOTER_WERROR=ON >/dev/null
fi
cmake --build $dir -j"$(nproc)"
(cd $dir && ctest --output-on-failure -j"${SHOOTER_CTEST_JOBS:-$(nproc)}")
