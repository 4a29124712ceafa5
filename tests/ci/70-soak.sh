#!/usr/bin/env bash
# A thousand games in one run of the optimised build, each lost at once to a homing enemy: no growth in
# resident memory or in the kit's live image and sound handles between game 100 and game 1000.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source tools/configure.sh
dir=build-release
configure $dir -DCMAKE_BUILD_TYPE=Release -DSHOOTER_WERROR=ON -DSHOOTER_TESTS=ON -DSHOOTER_BENCH=ON
cmake --build $dir -j"$(nproc)" --target shooter-soak
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/C_MEDIA"
if compgen -G "C_MEDIA/*" >/dev/null; then
  for f in C_MEDIA/*; do ln -s "$root/$f" "$work/C_MEDIA/"; done  # the real pictures and sounds
  rm -f "$work/C_MEDIA/map.dat" "$work/C_MEDIA/zako01.pat"
fi
# One enemy in row 6 of the first column, homing on the ship at the speed of code 19.
{ printf '30\r\n'; for r in $(seq 0 14); do
    if ((r == 6)); then printf '1%029d\r\n' 0; else printf '%030d\r\n' 0; fi
  done; } > "$work/C_MEDIA/map.dat"
printf '1\r\n1\r\n0,1900,0\r\n' > "$work/C_MEDIA/zako01.pat"
cd "$work"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 1800 "$root/$dir/tests/shooter-soak" "${SOAK_GAMES:-1000}"
