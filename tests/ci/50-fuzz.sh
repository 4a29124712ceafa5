#!/usr/bin/env bash
# Every libFuzzer target: the committed corpus replayed, then fresh inputs for a bounded time.
# FUZZ_TOTAL_SECONDS (default 60) is shared out among the targets, at least 5 s each.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source tools/configure.sh
dir=build-fuzz
CC=clang-14 CXX=clang++-14 configure $dir -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DSHOOTER_FUZZ=ON -DSHOOTER_TESTS=OFF -DSHOOTER_BENCH=OFF -DSHOOTER_WERROR=ON
cmake --build $dir -j"$(nproc)" --target fuzz-targets

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=()
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  [[ -x $dir/tests/fuzz/$name ]] && targets+=("$name")
done
((${#targets[@]})) || { echo "no fuzz targets built" >&2; exit 1; }
total=${FUZZ_TOTAL_SECONDS:-60}
each=$((total / ${#targets[@]}))
((each >= 5)) || each=5

# Run inside the build directory, so that the kit's AppLog.txt lands there.
cd $dir
dir=$root/$dir
mkdir -p $dir/fuzz-artifacts
for name in "${targets[@]}"; do
  binary=$dir/tests/fuzz/$name
  corpus=$root/tests/fuzz/corpus/$name
  work=$dir/fuzz-corpus/$name  # new finds land here, not in the committed corpus
  mkdir -p "$work"
  if compgen -G "$corpus/*" >/dev/null; then
    echo "== $name: replaying $(ls "$corpus" | wc -l) corpus files"
    "$binary" "$corpus"/* >$dir/fuzz-$name-replay.log 2>&1 || { cat $dir/fuzz-$name-replay.log; exit 1; }
  fi
  echo "== $name: fuzzing ${each}s"
  # -timeout only catches a hung input: far above what any input takes, sanitized and on a busy machine.
  dirs=("$work")
  [[ -d $corpus ]] && dirs+=("$corpus")
  "$binary" -max_total_time="$each" -rss_limit_mb=2048 -timeout=120 -print_final_stats=1 \
    -artifact_prefix=$dir/fuzz-artifacts/$name- "${dirs[@]}" >$dir/fuzz-$name.log 2>&1 ||
    { tail -60 $dir/fuzz-$name.log; echo "$name failed; crash input under $dir/fuzz-artifacts" >&2; exit 1; }
  grep -E "^stat::number_of_executed_units" $dir/fuzz-$name.log || true
  rm -f AppLog.txt  # one line per failed image load: not worth keeping
done
