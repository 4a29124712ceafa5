#!/usr/bin/env bash
# stress-start.sh BUILD_DIR [STARTS] - starts BUILD_DIR/shooter STARTS times (default 100) in a real X
# window under Xvfb, with no session bus (so libdbus autolaunches one while SDL starts) and every
# core busy, and counts the starts that hang. Exit 0 when none hung.
#   STRESS_START_LOAD  busy processes per core beside the starts (default 4; 0 when the caller
#                      loads the machine itself)
#   STRESS_START_JOBS  starts at a time (default the number of cores)
#   STRESS_START_GUARD seconds each start may take to pass InitKit, and then to end (default 120)
# A start counts as done once the game has passed InitKit (its log names the audio driver); it is
# then ended with SIGTERM, which SDL turns into a window close. A start that is still running when a
# guard runs out has hung: its threads' stacks are saved in its scratch folder when gdb is there.
# The guards only catch hangs: an ASan start on a loaded machine can take tens of seconds.
set -euo pipefail

if [[ ${1:-} == --inner ]]; then  # under xvfb-run: the starts themselves
  shift
  bin=$1 starts=$2 jobs=$3 work=$4 media=$5 guard=$6
  alive() {  # a zombie is not
    local state=Z
    { read -r _ _ state _ </proc/$1/stat; } 2>/dev/null
    [[ $state != Z ]]
  }
  started() { grep -q "InitKit: audio driver" AppLog.txt 2>/dev/null; }
  one() {  # one N: 0 done, 1 failed, 2 hung
    local dir=$work/start-$1 pid status=0 deadline=$((SECONDS + guard)) children
    mkdir -p "$dir" && ln -s "$media" "$dir/C_MEDIA"
    cd "$dir"
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR SHOOTER_LOCK_FILE="$dir/shooter.lock" \
      "$bin" >"$dir/out.txt" 2>&1 &
    pid=$!
    while ! started && alive $pid && ((SECONDS < deadline)); do sleep 0.1; done
    if started || ! alive $pid; then
      kill -TERM $pid 2>/dev/null || true
      deadline=$((SECONDS + guard))
      while alive $pid && ((SECONDS < deadline)); do sleep 0.1; done
    fi
    if alive $pid; then
      command -v gdb >/dev/null &&
        timeout 120 gdb -p $pid -batch -ex "thread apply all bt" >"$dir/hang-stacks.txt" 2>&1 || true
    fi
    if alive $pid; then
      # Its children too: a child forked by a library that never reached exec.
      children=$(cat /proc/$pid/task/*/children 2>/dev/null || true)
      kill -KILL $pid $children 2>/dev/null || true
      wait $pid 2>/dev/null || true
      echo "start $1: hung (in $dir: AppLog.txt, hang-stacks.txt)"
      return 2
    fi
    wait $pid || status=$?
    if ! started || ((status != 0)); then
      echo "start $1: failed with status $status (in $dir: AppLog.txt, out.txt)"
      return 1
    fi
    cd "$work" && rm -rf "$dir"
  }
  hung=0 failed=0 next=1
  declare -A running=()
  while ((next <= starts || ${#running[@]})); do
    while ((next <= starts && ${#running[@]} < jobs)); do
      one $next & running[$!]=$next
      next=$((next + 1))
    done
    status=0
    wait -n -p done "${!running[@]}" || status=$?
    unset "running[$done]"
    ((status == 2)) && hung=$((hung + 1))
    ((status == 1)) && failed=$((failed + 1))
  done
  echo "$starts starts: $hung hung, $failed failed otherwise"
  ((hung == 0))
  exit
fi

build=$(cd "${1:?usage: tools/stress-start.sh BUILD_DIR [STARTS]}" && pwd)
starts=${2:-100}
bin=$build/shooter
[[ -x $bin ]] || { echo "no $bin" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
load=${STRESS_START_LOAD:-4}
jobs=${STRESS_START_JOBS:-$cores}
guard=${STRESS_START_GUARD:-120}

work=$(mktemp -d "${TMPDIR:-/tmp}/stress-start.XXXXXX")
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
for ((i = 0; i < load * cores; i++)); do
  yes >/dev/null & busy+=($!)
done

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Under the sanitizers only what hangs matters here; the suite and tests/ci check the rest.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
echo "== $starts starts of $bin, $jobs at a time, $((load * cores)) busy processes, no session bus"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$bin" "$starts" "$jobs" "$work" "$root/C_MEDIA" "$guard" ||
  status=$?
if ((status == 0)); then rm -rf "$work"; else echo "scratch folders of the failed starts: $work"; fi
exit $status
