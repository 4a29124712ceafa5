#!/usr/bin/env python3
"""The real game in a real X window (run it under xvfb-run): starts a game with Space, holds fire,
and over 600 frames of play reports the process's CPU per frame, the mean present rate against the
refresh, the standard deviation of the present interval and the longest interval. The kit writes
each present's CLOCK_MONOTONIC time to SHOOTER_PRESENT_LOG when the game ends.

    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" \\
        bench/window_pacing.py [--shooter build-release/shooter] [--frames 600] [--hz 60]
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime of all threads


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=False, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shooter", default=os.path.join(SOURCE, "build-release/shooter"))
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--hz", type=float, default=60.0, help="the display's refresh rate")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.join(SOURCE, "C_MEDIA"), os.path.join(work, "C_MEDIA"))
        log = os.path.join(work, "presents.txt")
        env = dict(os.environ, SHOOTER_PRESENT_LOG=log, SHOOTER_LOCK_FILE=os.path.join(work, "lock"))
        game = subprocess.Popen([os.path.abspath(args.shooter)], cwd=work, env=env)
        try:
            window = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid", str(game.pid)],
                                    capture_output=True, text=True).stdout.split()[0]
            xdotool("windowfocus", "--sync", window)
            time.sleep(2)  # the calibration, then the title waits
            xdotool("keydown", "space")
            time.sleep(0.1)
            xdotool("keyup", "space")
            time.sleep(0.5)
            xdotool("keydown", "space")  # fire held from here on
            start_cpu, start = cpu_seconds(game.pid), time.monotonic_ns()
            time.sleep(args.frames / args.hz + 0.2)
            end_cpu, end = cpu_seconds(game.pid), time.monotonic_ns()
            xdotool("keyup", "space")
            xdotool("keydown", "Escape")
            game.wait(timeout=10)
            xdotool("keyup", "Escape")
        finally:
            if game.poll() is None:
                game.kill()
        with open(log) as f:
            times = [int(line) for line in f if line.strip()]
    shown = [t for t in times if start <= t <= end]
    intervals = [(b - a) / 1e6 for a, b in zip(shown, shown[1:])]
    if len(intervals) < 2:
        raise SystemExit("too few presents logged")
    frames = len(intervals)
    mean = statistics.fmean(intervals)
    print(f"{frames} frames: CPU {(end_cpu - start_cpu) * 1000 / frames:.2f} ms per frame; "
          f"rate {1000 / mean:.2f} Hz against {args.hz:g} Hz ({(1000 / mean / args.hz - 1) * 100:+.2f}%); "
          f"interval stddev {statistics.pstdev(intervals):.3f} ms, max {max(intervals):.2f} ms, "
          f"over 20 ms: {sum(i > 20 for i in intervals)}")


if __name__ == "__main__":
    main()
