#!/usr/bin/env python3
"""CPU per frame of a whole replay: the real game headless on the real C_MEDIA, fire held in
bursts while the ship weaves, as (CPU of 3,602 frames - CPU of 2 frames) / 3,600, the minimum of
several runs. With --against OTHER_REPLAY the two binaries run in turn in the same loop, so that
their figures come from the same moments of a shared machine.

    bench/replay_cpu.py [--replay build-release/tools/replay/shooter-replay] [--runs 7] [--against OTHER]
"""
import argparse
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def burst_script():
    """Space on the title, then fire held 500 ms of every 700 while the ship moves."""
    lines = ["0 -", "600 space", "700 -"]
    moves = ["up", "down", "-", "right", "left"]
    t, i = 1000, 0
    while t < 300000:
        move = moves[i % 5]
        lines.append(f"{t} space" + ("" if move == "-" else f" {move}"))
        lines.append(f"{t + 500} {move}")
        t, i = t + 700, i + 1
    return "\n".join(lines) + "\n"


def cpu_seconds(replay, script, frames, cwd):
    proc = subprocess.Popen([replay, "--input", script, "--frames", str(frames)], cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise SystemExit(f"{replay} --frames {frames} failed ({status})")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--replay", default=os.path.join(SOURCE, "build-release/tools/replay/shooter-replay"))
    parser.add_argument("--against")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    binaries = [os.path.abspath(args.replay)] + ([os.path.abspath(args.against)] if args.against else [])
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.join(SOURCE, "C_MEDIA"), os.path.join(work, "C_MEDIA"))
        script = os.path.join(work, "bursts.txt")
        with open(script, "w") as f:
            f.write(burst_script())
        best = {b: [float("inf"), float("inf")] for b in binaries}
        for _ in range(args.runs):
            for b in binaries:
                best[b][0] = min(best[b][0], cpu_seconds(b, script, 3602, work))
                best[b][1] = min(best[b][1], cpu_seconds(b, script, 2, work))
    for b in binaries:
        long_run, short_run = best[b]
        print(f"{b}: {(long_run - short_run) / 3600 * 1000:.3f} ms CPU per frame "
              f"(3602 frames {long_run:.3f} s, 2 frames {short_run:.3f} s, best of {args.runs})")


if __name__ == "__main__":
    main()
