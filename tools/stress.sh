#!/usr/bin/env bash
# stress.sh - every suite run under stress, for a developer before a change to the tests lands (it
# is not part of .ci/run). Each round runs the whole `tools/dev.sh test` under one condition:
#   ci      as CI runs it
#   double  with ctest running twice as many tests at once as there are cores
#   busy    with every core kept busy by another process
# and then, when it is there, tools/stress-start.sh on the sanitizer build: many starts of the game
# under load. A summary line per round, and the logs, say what passed and how long it took.
#
#   tools/stress.sh [--rounds N] [--conditions ci,double,busy] [--fresh] [--logs DIR]
#
#   --rounds N      rounds of each condition (default 1)
#   --conditions    which conditions, in that order (default all three)
#   --fresh         each round in a fresh clone of HEAD, as CI runs it (builds from nothing)
#   --logs DIR      where each round's output goes (default build-stress/ in the checkout)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=1
conditions=ci,double,busy
fresh=0
logs=$root/build-stress
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --conditions) conditions=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --logs) logs=$2; shift 2 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "stress.sh: --rounds takes a count" >&2; exit 2; }
mkdir -p "$logs"
cores=$(nproc)

busy=()
stop_busy() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null
  ((${#busy[@]})) && wait "${busy[@]}" 2>/dev/null
  busy=()
}
clones=()
cleanup() {
  stop_busy
  ((${#clones[@]})) && rm -rf "${clones[@]}"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sanitizer build's game started many times under load (when the script is in the tree).
start_check() {  # start_check TREE LOG
  local tree=$1 log=$2
  [[ -x $tree/tools/stress-start.sh ]] || { echo "(no tools/stress-start.sh)"; return 0; }
  [[ -x $tree/build-asan/shooter ]] || { echo "(no build-asan/shooter)"; return 1; }
  "$tree/tools/stress-start.sh" "$tree/build-asan" >"$log" 2>&1 && echo "starts: pass" || { echo "starts: FAIL"; return 1; }
}

summary=()
failed=0
IFS=, read -r -a wanted <<<"$conditions"
for condition in "${wanted[@]}"; do
  case $condition in ci | double | busy) ;; *) echo "stress.sh: unknown condition $condition" >&2; exit 2 ;; esac
  for ((round = 1; round <= rounds; ++round)); do
    tree=$root
    if ((fresh)); then
      tree=$(mktemp -d "${TMPDIR:-/tmp}/shooter-stress-XXXXXX")
      clones+=("$tree")
      git clone -q "$root" "$tree" || { echo "stress.sh: cannot clone" >&2; exit 1; }
    fi
    env=()
    [[ $condition == double ]] && env+=(SHOOTER_CTEST_JOBS=$((2 * cores)))
    if [[ $condition == busy ]]; then
      for ((i = 0; i < cores; ++i)); do
        bash -c 'while :; do :; done' &
        busy+=($!)
      done
    fi
    log=$logs/$condition-$round.log
    echo "== $condition, round $round of $rounds: $log"
    start=$SECONDS
    env "${env[@]}" "$tree/tools/dev.sh" test >"$log" 2>&1
    status=$?
    suite=$((SECONDS - start))
    starts=$(start_check "$tree" "$logs/$condition-$round-starts.log")
    startsStatus=$?
    stop_busy
    if ((fresh)); then rm -rf "$tree"; fi
    result=pass
    if ((status != 0 || startsStatus != 0)); then
      result=FAIL
      failed=$((failed + 1))
    fi
    # The tests that failed, as ctest lists them, and the stage that stopped.
    what=$(grep -aE '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' "$log" |
           sed -E 's/^[[:space:]]+[0-9]+ - //' | tr '\n' ';' | sed 's/;$//')
    stage=$(grep -a '^== tests/ci/' "$log" | tail -n 1 | sed 's/^== //')
    line=$(printf '%-6s round %d: %-4s  dev.sh test %s in %d min %02d s (exit %d, last stage %s); %s%s' \
           "$condition" "$round" "$result" "$( ((status == 0)) && echo passed || echo failed)" $((suite / 60)) \
           $((suite % 60)) "$status" "${stage:-none}" "$starts" "${what:+; failed: $what}")
    echo "$line"
    summary+=("$line")
  done
done
echo
echo "== summary ($cores cores; logs in $logs)"
printf '%s\n' "${summary[@]}"
((failed == 0))
