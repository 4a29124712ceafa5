#!/usr/bin/env python3
"""Peak resident memory (the child's ru_maxrss, which is its VmHWM) of a headless game on oversized
files, and its time from exec to the end of the run: the checkout's C_MEDIA with one 60 MB IMA
ADPCM WAV (45 minutes, made by sox) as the game-over sound, with that WAV in all six WAV slots,
and with a 255 MB sparse TITLE.bmp. With --against OTHER_BUILD both builds take turns in one loop.

With --window SECONDS (under xvfb-run) the real game runs in a window instead, for that long, and
the time is exec to its first present.

    bench/load_peak.py [--build build-release] [--against OTHER_BUILD] [--runs 3] [--frames 1200]
                       [--window SECONDS]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
WAVS = ["bom35", "don18_c", "shoot22", "power33", "hit_p07", "gun11_r"]


def make_media(work):
    cases = {}
    for name in ("one ADPCM WAV", "six ADPCM WAVs", "255 MB TITLE.bmp"):
        folder = os.path.join(work, name.replace(" ", "_"))
        shutil.copytree(os.path.join(SOURCE, "C_MEDIA"), os.path.join(folder, "C_MEDIA"))
        cases[name] = folder
    wav = os.path.join(work, "bom35.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-e", "ima-adpcm", wav, "synth", "2700", "sine", "440"],
                   check=True)
    shutil.copy(wav, os.path.join(cases["one ADPCM WAV"], "C_MEDIA", "bom35.wav"))
    for name in WAVS:
        shutil.copy(wav, os.path.join(cases["six ADPCM WAVs"], "C_MEDIA", name + ".wav"))
    with open(os.path.join(cases["255 MB TITLE.bmp"], "C_MEDIA", "TITLE.bmp"), "r+b") as f:
        f.truncate(255 << 20)
    return cases


def run(build, folder, frames):
    replay = os.path.join(os.path.abspath(build), "tools/replay/shooter-replay")
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.chdir(folder)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(replay, [replay, "--input", os.path.join(folder, "script.txt"), "--frames", str(frames)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{replay} in {folder} failed")
    return usage.ru_maxrss / 1024, time.monotonic() - start


def run_window(build, folder, seconds):
    shooter = os.path.join(os.path.abspath(build), "shooter")
    log = os.path.join(folder, "presents.txt")
    env = dict(os.environ, SHOOTER_PRESENT_LOG=log, SHOOTER_LOCK_FILE=os.path.join(folder, "lock"))
    start = time.monotonic_ns()
    game = subprocess.Popen([shooter], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    game.send_signal(signal.SIGTERM)  # SDL turns it into a quit: the game ends and writes its log
    _, _, usage = os.wait4(game.pid, 0)
    with open(log) as f:
        first = f.readline().strip()
    return usage.ru_maxrss / 1024, (int(first) - start) / 1e9 if first else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-release"))
    parser.add_argument("--against")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--frames", type=int, default=1200)
    parser.add_argument("--window", type=float)
    args = parser.parse_args()
    builds = [args.build] + ([args.against] if args.against else [])
    with tempfile.TemporaryDirectory() as work:
        cases = make_media(work)
        for folder in cases.values():
            with open(os.path.join(folder, "script.txt"), "w") as f:
                f.write("0 -\n1100 space\n1200 -\n")
        for name, folder in cases.items():
            results = {b: [] for b in builds}
            for _ in range(args.runs):
                for b in builds:
                    results[b].append(run_window(b, folder, args.window) if args.window else run(b, folder, args.frames))
            what = f"{args.window:g} s in a window" if args.window else f"{args.frames} frames"
            timed = "first present" if args.window else "run"
            for b in builds:
                peaks = [p for p, _ in results[b]]
                seconds = [s for _, s in results[b]]
                print(f"{name}, {what}, {b}: peak {min(peaks):.1f} to {max(peaks):.1f} MB, "
                      f"{timed} {statistics.median(seconds):.2f} s (median of {args.runs})")


if __name__ == "__main__":
    main()
