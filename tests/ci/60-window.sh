#!/usr/bin/env bash
# The real shooter binary in an X window under Xvfb, driven by real key events.
# The screenshots stay in build-debug/window-shots to be looked at.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(pwd)/build-debug/window-shots
rm -rf "$out" && mkdir -p "$out"
SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" \
  bash tests/window/run.sh "$(pwd)/build-debug/shooter" "$out"
