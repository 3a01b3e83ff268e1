"""Start-up time to the tray icon, memory of the process tree 30 s after start (panel hidden) and
idle CPU of the real pelune on a virtual desktop. Run by desktop.sh inside dbus-run-session."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo.extend(int(c) for c in f.read().split())
        except FileNotFoundError:
            pass
    return pids


def rollup(pid):
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return fields


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])  # utime + stime


def comm(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


def start(desk, binary):
    os.makedirs(os.path.join(desk.data, "com.pelune.breathing"), exist_ok=True)
    # Onboarded: the panel stays hidden, as it does on every start after the first.
    with open(os.path.join(desk.data, "com.pelune.breathing", "pelune_config.json"), "w") as f:
        json.dump({"onboarded": True}, f)
    t0 = time.monotonic()
    proc = subprocess.Popen([binary], env=desk.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, t0


def stop(proc):
    proc.terminate()
    proc.wait(10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--settle", type=float, default=30)
    ap.add_argument("--idle", type=float, default=300)
    args = ap.parse_args()

    desk = Desktop("/tmp", "bench").start()
    try:
        times = []
        for _ in range(args.runs):
            proc, t0 = start(desk, args.binary)
            if not wait_for(lambda: desk.find(klass='"tray" "tray"'), 30, step=0.005):
                raise SystemExit("the tray icon never appeared")
            times.append((time.monotonic() - t0) * 1000)
            stop(proc)
            time.sleep(0.5)
        print(f"start-up to tray icon: median {statistics.median(times):.0f} ms "
              f"(runs: {', '.join(f'{t:.0f}' for t in times)})")

        proc, _ = start(desk, args.binary)
        time.sleep(args.settle)
        pids = tree(proc.pid)
        uss = pss = 0
        for pid in pids:
            r = rollup(pid)
            p_uss = r.get("Private_Clean", 0) + r.get("Private_Dirty", 0)
            uss += p_uss
            pss += r.get("Pss", 0)
            print(f"  {comm(pid):<24} USS {p_uss / 1024:7.1f} MB  PSS {r.get('Pss', 0) / 1024:7.1f} MB")
        print(f"memory {args.settle:.0f} s after start ({len(pids)} processes): "
              f"USS {uss / 1024:.1f} MB, PSS {pss / 1024:.1f} MB")

        before = sum(cpu_ticks(p) for p in tree(proc.pid))
        t0 = time.monotonic()
        time.sleep(args.idle)
        after = sum(cpu_ticks(p) for p in tree(proc.pid))
        wall = time.monotonic() - t0
        cpu = (after - before) / CLK_TCK
        print(f"idle CPU over {wall:.0f} s: {cpu:.2f} s = {100 * cpu / wall:.3f} % of a core")
        stop(proc)
    finally:
        desk.stop()


if __name__ == "__main__":
    main()
