#!/usr/bin/env bash
# The whole tree built with clang 14 as well, warnings as errors, and the suite run once on it: the
# two compilers warn about different things.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/configure.sh
dir=build-clang
CC=clang-14 CXX=clang++-14 configure $dir -DCMAKE_BUILD_TYPE=Debug -DSHOOTER_WERROR=ON -DSHOOTER_TESTS=ON \
  -DSHOOTER_BENCH=ON
cmake --build $dir -j"$(nproc)"
(cd $dir && ctest --output-on-failure -j"${SHOOTER_CTEST_JOBS:-$(nproc)}")
