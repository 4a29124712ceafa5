#!/usr/bin/env bash
# The real shooter binary in an X window under Xvfb, driven by real key events; then the same
# with the sanitizer build when tests/ci/40-sanitize.sh has made it (CI runs that stage first).
# The screenshots stay in build-debug/window-shots (and window-shots-asan) to be looked at.
set -euo pipefail
cd "$(dirname "$0")/../.."
window() {  # window BINARY OUT
  SDL_AUDIODRIVER=dummy timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" bash tests/window/run.sh "$1" "$2"
}
shots=$(pwd)/build-debug/window-shots
rm -rf "$shots" && mkdir -p "$shots"
window "$(pwd)/build-debug/shooter" "$shots"

asan=$(pwd)/build-asan/shooter
if [[ ! -x $asan ]]; then
  echo "no $asan: the window run under ASan and UBSan is left out"
  exit 0
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's GL driver is unloaded before the leak check, and blocks that only its globals pointed to
# then count as leaked. Preloaded, it stays mapped to the end (libasan has to come first).
preload=$(ldd "$asan" | awk '/libasan/ {print $3}')
dri=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
[[ -f $dri ]] && preload="$preload $dri"
out=$(pwd)/build-debug/window-shots-asan
rm -rf "$out" && mkdir -p "$out"
printf '#!/bin/sh\nLD_PRELOAD="%s" exec "%s" "$@"\n' "$preload" "$asan" > "$out/shooter"
chmod +x "$out/shooter"
window "$out/shooter" "$out"
