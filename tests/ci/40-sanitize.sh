#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/configure.sh
dir=build-asan
configure $dir -DCMAKE_BUILD_TYPE=Debug -DSHOOTER_SANITIZE=ON -DSHOOTER_TESTS=ON -DSHOOTER_BENCH=OFF -DSHOOTER_WERROR=ON
cmake --build $dir -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd $dir && ctest --output-on-failure -j"${SHOOTER_CTEST_JOBS:-$(nproc)}")

# One whole game to the clear scene under both sanitizers, with the real pictures and sounds: a
# one-column stage brings the boss at once, and the script flies low and fires until it falls.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/C_MEDIA"
for f in C_MEDIA/*; do ln -s "$(pwd)/$f" "$work/C_MEDIA/"; done
rm -f "$work/C_MEDIA/map.dat" "$work/C_MEDIA/zako01.pat"
{ printf '1\r\n'; for _ in $(seq 15); do printf '0\r\n'; done; } > "$work/C_MEDIA/map.dat"
printf '1\r\n1\r\n0,0,0\r\n' > "$work/C_MEDIA/zako01.pat"
printf '0 -\n600 space\n620 -\n700 down\n1400 space\n40000 -\n45000 close\n' > "$work/script.txt"
(cd "$work" && "$OLDPWD/$dir/tools/replay/shooter-replay" --input script.txt --trace trace.jsonl) ||
  { echo "the replay under the sanitizers failed" >&2; exit 1; }
grep -q '"scene":4' "$work/trace.jsonl" || { echo "the replay under the sanitizers never reached the clear" >&2; exit 1; }
grep -q '"scene":1' <(sed -n '/"scene":4/,$p' "$work/trace.jsonl") ||
  { echo "the replay under the sanitizers did not return to the title" >&2; exit 1; }
echo "replay to the clear scene under ASan and UBSan: clean"
