#!/usr/bin/env python3
"""Where the playing CPU goes: records `perf record -g` of our program and of mpv playing
the same 720p25 clip, the same way and at the same picture size as `process_bench.py
playing`, and prints the top entries of both profiles side by side. Needs an X server
(run it under xvfb-run) and perf.

  playing_profile.py [--build DIR] [--seconds N] [--top N] [--out DIR]

The recordings stay in --out (perf.ours.data, perf.mpv.data) for `perf report -i`. Then the
resident memory of both, by what holds it: each library's pages, the heap, other anonymous
memory, and the shared memory of the X server's images; and each thread's wake-ups.
"""

import argparse
import os
import subprocess
import sys
import time

import process_bench as pb


def thread_seconds(pid):
    """CPU seconds so far of each thread of `pid`, summed by thread name."""
    totals = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm", encoding="utf-8") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/stat", encoding="ascii") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # the thread ended
        totals[name] = totals.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / pb.TICKS
    return totals


def thread_switches(pid):
    """Context switches so far of each thread of `pid` (voluntary: it slept and was woken;
    involuntary: it was preempted), summed by thread name: {name: (voluntary, involuntary)}."""
    totals = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm", encoding="utf-8") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status", encoding="ascii") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue  # the thread ended
        v, n = totals.get(name, (0, 0))
        totals[name] = (v + int(fields["voluntary_ctxt_switches"]), n + int(fields["nonvoluntary_ctxt_switches"]))
    return totals


def resident_by_mapping(pid):
    """Resident KiB of `pid` by mapping: a file's base name, or [heap], [stack], [anon]..."""
    totals, name = {}, None
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if not head[0].endswith(":"):  # a mapping's first line: address perms offset dev inode [path]
                path = line.split(None, 5)[5].strip() if len(head) > 5 else ""
                name = os.path.basename(path) if path.startswith("/") else (path or "[anon]")
            elif head[0] == "Rss:":
                totals[name] = totals.get(name, 0) + int(head[1])
    return totals


def record(pid, seconds, path):
    """Records `pid` for `seconds`: {thread name: CPU % of one core} over that time."""
    before, switches, t0 = thread_seconds(pid), thread_switches(pid), time.monotonic()
    subprocess.run(["perf", "record", "-q", "-g", "-F", "499", "-p", str(pid), "-o", path, "--", "sleep",
                    str(seconds)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after, switched, wall = thread_seconds(pid), thread_switches(pid), time.monotonic() - t0
    wakeups = {name: tuple((b - a) / wall for a, b in zip(switches.get(name, (0, 0)), switched[name]))
               for name in switched}
    return {name: 100 * (after[name] - before.get(name, 0.0)) / wall for name in after}, wakeups


def top(path, count, sort):
    """The `count` largest self-time entries: [(percent, name)]."""
    out = subprocess.run(["perf", "report", "-i", path, "--no-children", "--stdio", "-g", "none",
                          "--percent-limit", "0.3", "--sort", sort], capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        line = line.strip()
        if not line or line.startswith("#") or "%" not in line.split()[0]:
            continue
        percent, name = line.split(None, 1)
        rows.append((float(percent.rstrip("%")), " ".join(name.split())))
    return rows[:count]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(pb.ROOT, "build")))
    parser.add_argument("--seconds", type=int, default=15)
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--out", default=".")
    args = parser.parse_args()

    bench = pb.Bench(os.path.abspath(args.build))
    clip = bench.clip()
    bench.set_sound(True)
    service = pb.ListService(pb.make_catalogue, {"/clip.ts": clip})
    files = {who: os.path.join(os.path.abspath(args.out), f"perf.{who}.data") for who in ("ours", "mpv")}
    cpu, memory, wakeups = {}, {}, {}
    try:
        since = time.monotonic()
        program = bench.start_program(service)
        trace = bench.trace_reader(program)
        try:
            if not pb.wait_for(lambda: "list-loaded" in trace, 20):
                raise RuntimeError("the program did not load its list")
            bench.click_first_channel(service, since)
            time.sleep(5)
            cpu["ours"], wakeups["ours"] = record(program.pid, args.seconds, files["ours"])
            memory["ours"] = resident_by_mapping(program.pid)
        finally:
            pb.stop(program)
        since = time.monotonic()
        reference = subprocess.Popen(pb.MPV_COMMON + [f"--geometry={pb.PLAYER_SIZE}+0+0", f"{service.root}/clip.ts"],
                                     env=bench.env(), stdin=subprocess.DEVNULL)
        try:
            if not pb.wait_for(lambda: service.asked("/clip.ts", since), 20):
                raise RuntimeError("mpv did not ask for the stream")
            time.sleep(5)
            cpu["mpv"], wakeups["mpv"] = record(reference.pid, args.seconds, files["mpv"])
            memory["mpv"] = resident_by_mapping(reference.pid)
        finally:
            pb.stop(reference)
    finally:
        service.close()
        bench.close()

    print(f"CPU while recording {args.seconds} s, % of one core: ours {sum(cpu['ours'].values()):.1f},"
          f" mpv {sum(cpu['mpv'].values()):.1f}; by thread name:")
    for who in ("ours", "mpv"):
        threads = sorted(((v, k) for k, v in cpu[who].items() if v >= 0.05), reverse=True)
        print(f"  {who:5s} " + ", ".join(f"{k} {v:.1f}" for v, k in threads))
    print("wake-ups per second by thread name (voluntary context switches; preemptions beside):")
    for who in ("ours", "mpv"):
        threads = sorted(((v, n, k) for k, (v, n) in wakeups[who].items() if v + n >= 0.5), reverse=True)
        print(f"  {who:5s} " + ", ".join(f"{k} {v:.0f} ({n:.0f})" for v, n, k in threads))
    for sort, title in (("comm", "by thread name"), ("dso", "by library"), ("sym", "by function")):
        ours, theirs = top(files["ours"], args.top, sort), top(files["mpv"], args.top, sort)
        print(f"\n{title}: share of each process's own samples")
        print(f"{'ours':>7s} {'':52s} {'mpv':>7s}")
        for i in range(max(len(ours), len(theirs))):
            o = f"{ours[i][0]:6.2f}% {ours[i][1][:52]:52s}" if i < len(ours) else " " * 60
            t = f"{theirs[i][0]:6.2f}% {theirs[i][1][:60]}" if i < len(theirs) else ""
            print(f"{o} {t}")

    print(f"\nresident memory, MiB: ours {sum(memory['ours'].values()) / 1024:.1f},"
          f" mpv {sum(memory['mpv'].values()) / 1024:.1f}; by mapping, largest difference first")
    print(f"{'ours':>8s} {'mpv':>8s} {'ours-mpv':>9s}  mapping")
    names = set(memory["ours"]) | set(memory["mpv"])
    rows = sorted(names, key=lambda n: -abs(memory["ours"].get(n, 0) - memory["mpv"].get(n, 0)))
    for name in rows[:args.top]:
        o, m = memory["ours"].get(name, 0) / 1024, memory["mpv"].get(name, 0) / 1024
        print(f"{o:8.1f} {m:8.1f} {o - m:+9.1f}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
