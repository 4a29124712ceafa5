#!/usr/bin/env bash
# The real game in a real X window (run under xvfb-run): title, Space, play, Escape, and the
# single-instance refusal. Each check is tried again until it holds, up to a bound far above any
# real run (a minute), so that a slow or busy machine only takes longer.
set -euo pipefail
bin=$1
out=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
bound=${WINDOW_CHECK_SECONDS:-60}

check() {  # check WINDOW NAME: the window's pixels as NAME.xwd and NAME.png, checked by pixels.py
  xwd -silent -id "$1" > "$out/$2.xwd" && python3 "$here/pixels.py" "$out/$2.xwd" "$2" "$out/$2.png" >/dev/null
}
until_true() {  # until_true COMMAND...: true once COMMAND succeeds, false when the bound ran out
  local end=$((SECONDS + bound))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }
# Space pressed and released, again until the play scene is on view: the game reads the keys by
# polling, so one short press may fall between two polls.
press_until_play() {
  xdotool keydown space; sleep 0.1; xdotool keyup space
  local end=$((SECONDS + 2))
  until check "$wid" play; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

export SHOOTER_LOCK_FILE=$out/shooter.lock
"$bin" & pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
wid=$(timeout "$bound" xdotool search --sync --pid $pid | head -n 1)
[[ -n $wid ]] || { echo "no window within ${bound}s"; exit 1; }
xdotool windowfocus --sync "$wid" || true

# Calibration (half a second), then the title is presented and waits.
until_true check "$wid" title || { echo "title screen not on view"; check "$wid" title || true; exit 1; }

set +e
timeout "$bound" "$bin"; second=$?
set -e
[[ $second -eq 255 ]] || { echo "second instance exited with $second, expected 255"; exit 1; }

until_true press_until_play || { echo "play scene not on view"; exit 1; }

xdotool keydown Escape
until_true ended || true
xdotool keyup Escape
if running; then
  echo "shooter still running ${bound}s after Escape"
  exit 1
fi
set +e
wait $pid; status=$?
set -e
trap - EXIT
[[ $status -eq 0 ]] || { echo "shooter exited with $status after Escape, expected 0"; exit 1; }
echo "real window: title, play, Escape and the second instance all as expected ($out)"
