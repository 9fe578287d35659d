#!/usr/bin/env python3
"""Soak: one `quillbarrow --simulate N` process, its peak and current memory read from /proc
after chosen run counts, so growth from run to run shows within one process.

    soak.py GAME_DIR RUNS CHECKPOINTS [extra game args...]
    e.g. soak.py build-asan/game 200 20,100,200 --hard --seed 1

Prints one line per checkpoint (runs, VmHWM and VmRSS in MiB) and the outcome counts; exits
non-zero when the game fails or any sanitizer reports. Needs a display (run under xvfb-run).
"""
import os
import re
import subprocess
import sys


def status_mib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def main():
    game_dir, runs, checkpoints = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    marks = sorted({int(c) for c in checkpoints.split(",") if int(c) <= runs})
    log_path = os.path.join(game_dir, f"soak-{os.getpid()}.err")
    with open(log_path, "wb") as err:
        proc = subprocess.Popen(["./quillbarrow", "--simulate", str(runs)] + sys.argv[4:],
                                cwd=game_dir, stdout=subprocess.PIPE, stderr=err, text=True)
        done = 0
        outcomes = {}
        for line in proc.stdout:
            # One line per run: "run=<i> outcome=<name> ..."; the summary follows.
            m = re.search(r"\boutcome=(\w+)", line)
            if m and re.match(r"^\s*run", line):
                done += 1
                outcomes[m.group(1)] = outcomes.get(m.group(1), 0) + 1
                if done in marks:
                    print(f"runs={done} peak_rss_mib={status_mib(proc.pid, 'VmHWM'):.1f} "
                          f"rss_mib={status_mib(proc.pid, 'VmRSS'):.1f}", flush=True)
            elif not m:
                print("  " + line.rstrip(), flush=True)
        code = proc.wait()
    print(f"exit={code} runs={done} outcomes={outcomes} stderr={log_path}")
    with open(log_path, errors="replace") as f:
        text = f.read()
    reports = re.findall(r"(ERROR: \w+Sanitizer.*|runtime error:.*|SUMMARY: \w+Sanitizer.*)", text)
    for r in reports[:20]:
        print("  " + r)
    return 0 if code == 0 and not reports and done == runs else 1


if __name__ == "__main__":
    sys.exit(main())
