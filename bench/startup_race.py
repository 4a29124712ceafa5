#!/usr/bin/env python3
"""Start-up, side by side in one run: exec to the game's first title frame (the replay runner,
headless, so the calibration's presents do not wait) against exec to the first present of a
minimal SDL2 program (a window, a renderer, one present) under the same drivers. Runs alternate;
the medians are reported.

With --window (under xvfb-run) both open real X windows: the game's figure is then exec to its
first present, which comes after every asset is loaded; the title follows the calibration's 30
presents, half a second later.

With --against OTHER_BUILD that build's game takes its turn in the same loop as well. With --media
FOLDER the games load that folder instead of the checkout's C_MEDIA.

    bench/startup_race.py [--build build-release] [--runs 15] [--window] [--against OTHER_BUILD] [--media FOLDER]
"""
import signal
import argparse
import os
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
CALIBRATION_PRESENTS = 30


def game_ms(replay, work):
    log = os.path.join(work, "presents.txt")
    env = dict(os.environ, SHOOTER_PRESENT_LOG=log)
    start = time.monotonic_ns()
    subprocess.run([replay, "--input", os.path.join(work, "idle.txt"), "--frames", "1"], cwd=work, env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(log) as f:
        times = [int(line) for line in f if line.strip()]
    return (times[CALIBRATION_PRESENTS] - start) / 1e6  # the title's present follows the calibration's


def window_game_ms(shooter, work):
    log = os.path.join(work, "presents.txt")
    env = dict(os.environ, SHOOTER_PRESENT_LOG=log, SHOOTER_LOCK_FILE=os.path.join(work, "lock"))
    start = time.monotonic_ns()
    game = subprocess.Popen([shooter], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    game.send_signal(signal.SIGTERM)  # SDL turns it into a quit: the game ends and writes its log
    game.wait(timeout=10)
    with open(log) as f:
        return (int(f.readline()) - start) / 1e6


def minimal_ms(program, work, window=False):
    env = dict(os.environ) if window else dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_RENDER_DRIVER="software")
    start = time.monotonic_ns()
    out = subprocess.run([program], cwd=work, env=env, check=True, capture_output=True, text=True).stdout
    return (int(out.split()[0]) - start) / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-release"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--against")
    parser.add_argument("--media", default=os.path.join(SOURCE, "C_MEDIA"))
    args = parser.parse_args()
    shooter = os.path.join(os.path.abspath(args.build), "shooter")
    replay = os.path.join(os.path.abspath(args.build), "tools/replay/shooter-replay")
    program = os.path.join(os.path.abspath(args.build), "bench/bench-first-present")
    other = os.path.abspath(args.against) if args.against else None
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.abspath(args.media), os.path.join(work, "C_MEDIA"))
        with open(os.path.join(work, "idle.txt"), "w") as f:
            f.write("0 -\n")
        game, minimal, against = [], [], []

        def run_game(build):
            if args.window:
                return window_game_ms(os.path.join(build, "shooter"), work)
            return game_ms(os.path.join(build, "tools/replay/shooter-replay"), work)

        for _ in range(args.runs):
            game.append(window_game_ms(shooter, work) if args.window else game_ms(replay, work))
            minimal.append(minimal_ms(program, work, args.window))
            if other:
                against.append(run_game(other))
    g, m = statistics.median(game), statistics.median(minimal)
    what = "exec to the first present" if args.window else "exec to the first title frame"
    print(f"{what} {g:.1f} ms, minimal SDL2 program exec to first present {m:.1f} ms: "
          f"{g / m:.2f} x (medians of {args.runs} alternating runs)")
    if other:
        a = statistics.median(against)
        print(f"{other}: {what} {a:.1f} ms: {a / m:.2f} x")


if __name__ == "__main__":
    main()
