#!/usr/bin/env bash
# dev.sh - set up a fresh Debian 12 machine, build, and either play or run every test.
#   tools/dev.sh play    install what is missing, build, start the game
#   tools/dev.sh test    install what is missing, build, run every test headless
# Both are idempotent: with everything in place they only rebuild what changed.
# SHOOTER_CTEST_JOBS (default: the number of cores) is how many tests ctest runs at once, here and
# in the tests/ci stages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

install_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
  done < tools/packages.txt
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

source tools/configure.sh

case "${1:-}" in
  play)
    install_packages
    # Only the game: the tests, tools and benchmarks are left to `test`.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOOTER_TESTS=OFF -DSHOOTER_BENCH=OFF
    cmake --build build -j"$(nproc)" --target shooter
    exec "$root/build/shooter"
    ;;
  test)
    install_packages
    # Named, so that a missing test package stops here rather than leaving the tests out.
    configure build-debug -DCMAKE_BUILD_TYPE=Debug -DSHOOTER_WERROR=ON -DSHOOTER_TESTS=ON -DSHOOTER_BENCH=ON
    cmake --build build-debug -j"$(nproc)"
    (cd build-debug && ctest --output-on-failure -j"${SHOOTER_CTEST_JOBS:-$(nproc)}")
    # Further stages (sanitizers, fuzzing, the real window...): each script in tests/ci, in name order.
    for stage in tests/ci/*.sh; do
      [[ -e "$stage" ]] || continue
      echo "== $stage"
      bash "$stage"
    done
    ;;
  *)
    echo "usage: tools/dev.sh play|test" >&2
    exit 2
    ;;
esac
