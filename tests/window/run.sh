#!/usr/bin/env bash
# The real game in a real X window (run under xvfb-run): title, Space, play, Escape, and the
# single-instance refusal. Keys are held for a tenth of a second so that a poll cannot miss them.
set -euo pipefail
bin=$1
out=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)

check() {  # check WINDOW NAME: the window's pixels as NAME.xwd and NAME.png, checked by pixels.py
  xwd -silent -id "$1" > "$out/$2.xwd"
  python3 "$here/pixels.py" "$out/$2.xwd" "$2" "$out/$2.png"
}
hold() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

export SHOOTER_LOCK_FILE=$out/shooter.lock
"$bin" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(timeout 20 xdotool search --sync --pid $pid | head -n 1)
xdotool windowfocus --sync "$wid" || true
sleep 2  # calibration (half a second), then the title is presented and waits

check "$wid" title || { echo "title screen not on view"; exit 1; }

set +e
"$bin"; second=$?
set -e
[[ $second -eq 255 ]] || { echo "second instance exited with $second, expected 255"; exit 1; }

hold space
sleep 1
check "$wid" play || { echo "play scene not on view"; exit 1; }

xdotool keydown Escape
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
xdotool keyup Escape
set +e
wait $pid; status=$?
set -e
trap - EXIT
[[ $status -eq 0 ]] || { echo "shooter exited with $status after Escape, expected 0"; exit 1; }
echo "real window: title, play, Escape and the second instance all as expected ($out)"
