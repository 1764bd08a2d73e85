#!/usr/bin/env python3
"""Whole-program benchmarks of Vistrelo against a reference, side by side in one run,
reported as medians over repeated runs. Needs an X server (run it under xvfb-run).

  process_bench.py startup  [--runs N]   process start to first paint of the main window
                                         and to the seven channel buttons enabled, with a
                                         list service on 127.0.0.1; references: `mpv --idle
                                         --force-window` and an empty Qt window to first
                                         paint, and the 2 s floor the start-up timers set
  process_bench.py list     [--runs N]   start-up to the list shown and memory with a 100,000-record
                                         list saved and served (bench/big_catalogue), against
                                         the same with 2,001 records, in turn
  process_bench.py idle     [--runs N]   CPU over 30 s with the window open and nothing
                                         playing, with and without a PulseAudio server;
                                         references: idle `mpv --idle --force-window` and
                                         an empty Qt window, measured at the same time
  process_bench.py playing  [--runs N]   a 720p 25 fps clip over HTTP, decoded in software:
                                         resident memory and CPU against `mpv` drawing
                                         through the same OpenGL (llvmpipe) path a picture
                                         of our picture's size (not our whole window's:
                                         that would draw 2.5 times the pixels)

VISTRELO_BENCH_PREFIX, when set, is put before our program's command line (split on
spaces), e.g. "perf record -g -o /tmp/start.data --", to profile the runs measured.

Paint times come from the X server (DAMAGE, through build/bench/x_first_paint) for both
programs; our list-loaded time from the program's own VISTRELO_TRACE=1 lines. CPU is
utime + stime from /proc/<pid>/stat over a fixed window, memory VmRSS and RssAnon from
/proc/<pid>/status and Pss from /proc/<pid>/smaps_rollup.
Where a goal is a ratio to a reference, ours and the reference run in turn (A B A B ...,
--runs pairs, at least five by default): each pair gives a ratio, and the goal is judged on
the median of those ratios, printed with their range and with how far apart the pairs ran,
so that a machine getting busier during the run shows as spread rather than as a figure.
Prints its figures, and a line "figure<TAB>what<TAB>ours<TAB>reference<TAB>goal<TAB>met|missed|-"
for each goal, and "note<TAB>text" lines, which bench/run-all collects.
"""

import argparse
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")
# The main window is 800 pixels wide at 96 DPI, the splash and update windows under 500.
MAIN_WINDOW_MIN_WIDTH = 700
WINDOW_SIZE = "800x447"
# The player area of the main window (7455 x 6690 twips).
PLAYER_SIZE = "497x446"
TIMER_FLOOR_MS = 2000
# A ratio goal is judged on no fewer pairs than this.
MIN_PAIRS = 5

# mpv draws through OpenGL (EGL on X11: its only OpenGL context here; Qt takes GLX) with the
# same software renderer as ours (llvmpipe under Xvfb), which it must be told to accept;
# decoding in software.
MPV_COMMON = ["mpv", "--no-config", "--osc=no", "--ytdl=no", "--load-scripts=no", "--no-terminal",
              "--vo=gpu", "--gpu-api=opengl", "--gpu-context=x11egl", "--gpu-sw=yes", "--hwdec=no"]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def figure(what, ours, reference, goal, met):
    print(f"figure\t{what}\t{ours}\t{reference}\t{goal}\t{met}", flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def note(text):
    print(f"note\t{text}", flush=True)


class Pairs:
    """Figures of ours and a reference measured in turn, one pair at a time: the ratio of
    each pair, their median and range, and when each pair started."""

    def __init__(self):
        self.ours, self.reference, self.started = [], [], []

    def add(self, ours, reference, started):
        if ours is None or reference is None or not reference > 0:
            return
        self.ours.append(ours)
        self.reference.append(reference)
        self.started.append(started)

    def ratios(self):
        return [o / r for o, r in zip(self.ours, self.reference)]

    def median_ratio(self):
        return median(self.ratios())

    def spread(self):
        """'0.98-1.31x over 5 pairs'"""
        ratios = self.ratios()
        if not ratios:
            return "no complete pair"
        return f"{min(ratios):.2f}-{max(ratios):.2f}x over {len(ratios)} pairs"

    def apart(self):
        """How far apart the pairs started, in seconds: 'pairs 52 s apart'."""
        gaps = [b - a for a, b in zip(self.started, self.started[1:])]
        return f"pairs {median(gaps):.0f} s apart" if gaps else "one pair"

    def each(self):
        return " ".join(f"{r:.2f}" for r in self.ratios())

    def met(self, goal, pairs_wanted):
        """Judged on the median ratio of every pair, and only on five pairs or more."""
        if pairs_wanted < MIN_PAIRS:
            return f"- (fewer than {MIN_PAIRS} pairs)"
        return "met" if len(self.ratios()) == pairs_wanted and self.median_ratio() <= goal else "missed"


def wait_for(condition, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mib(pid):
    return status_mib(pid)["VmRSS"]


def status_mib(pid):
    """VmRSS and its parts (RssAnon, RssFile, RssShmem) from /proc/<pid>/status, in MiB."""
    out = {}
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                out[key] = int(value.split()[0]) / 1024
    return out


def pss_mib(pid):
    """Proportional set size: shared pages counted by the share of each process that maps
    them (from /proc/<pid>/smaps_rollup), in MiB; nan where the kernel does not say."""
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class ListService:
    """The list service and static files on 127.0.0.1, remembering what was asked.
    `catalogue` makes the list from the server's own root address."""

    def __init__(self, catalogue, files=None):
        self.requests = []
        service = self
        files = files or {}

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                service.requests.append((time.monotonic(), path))
                if path == "/list.php":
                    body = service.catalogue
                    if isinstance(body, str):
                        body = body.encode("utf-8")
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                elif path in files:
                    size = os.path.getsize(files[path])
                    self.send_response(200)
                    self.send_header("Content-Type", "video/mp2t")
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    try:
                        with open(files[path], "rb") as f:
                            shutil.copyfileobj(f, self.wfile, 256 * 1024)
                    except OSError:
                        pass  # the player went away
                else:
                    self.send_error(404)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass

        self.server = Server(("127.0.0.1", 0), Handler)
        self.root = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.catalogue = catalogue(self.root)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def asked(self, path, since=0.0):
        return any(t >= since and p == path for t, p in self.requests)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def make_catalogue(root):
    """2001 channels in 60 countries, like a full list from the service; the first plays
    the clip, the others are not served."""
    records = []
    for i in range(2001):
        address = f"{root}/clip.ts" if i == 0 else f"{root}/live/{i:04d}.ts"
        records.append(f"Channel {i + 1} News;Country {i % 60}`{address}``{'1' if i % 11 == 0 else '0'}")
    return "}".join(records)


class Sound:
    """A PulseAudio server with a null sink that the ALSA default device reaches, or
    (running=False) the same routing with no server behind it: the volume panel then
    finds no mixer, as on a desktop whose sound server is down."""

    def __init__(self, folder, running):
        self.folder = folder
        self.process = None
        os.makedirs(os.path.join(folder, "home"), exist_ok=True)
        socket = os.path.join(folder, "native")
        with open(os.path.join(folder, "asound.conf"), "w", encoding="ascii") as f:
            f.write("ctl.!default { type pulse }\npcm.!default { type pulse }\n")
        with open(os.path.join(folder, "client.conf"), "w", encoding="ascii") as f:
            f.write("autospawn = no\n")
        self.env = {
            "ALSA_CONFIG_PATH": os.path.join(folder, "asound.conf"),
            "PULSE_SERVER": "unix:" + socket,
            "PULSE_CLIENTCONFIG": os.path.join(folder, "client.conf"),
            "PULSE_COOKIE": os.path.join(folder, "cookie"),
        }
        if not running:
            return
        home = os.path.join(folder, "home")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PULSE_", "DBUS_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_RUNTIME_DIR=home,
                   PULSE_RUNTIME_PATH=home + "/runtime", PULSE_STATE_PATH=home + "/state")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--system=false", "--use-pid-file=no",
             "--exit-idle-time=-1", "--disallow-exit=yes", "--disable-shm=yes", "--realtime=no",
             "--high-priority=no", "--log-target=stderr", "--log-level=error",
             "-L", "module-null-sink sink_name=vistrelo_null",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdin=subprocess.DEVNULL)
        ready = wait_for(lambda: os.path.exists(socket) and subprocess.run(
            ["pactl", "info"], env={**os.environ, **self.env}, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, 15, 0.1)
        if not ready:
            raise RuntimeError("pulseaudio did not start")

    def close(self):
        if self.process:
            stop(self.process)


class Bench:
    def __init__(self, build):
        self.build = build
        self.program = os.path.join(build, "src", "app", "vistrelo")
        self.first_paint = os.path.join(build, "bench", "x_first_paint")
        self.bare_window = os.path.join(build, "bench", "bare_window")
        for tool in (self.program, self.first_paint, self.bare_window):
            if not os.access(tool, os.X_OK):
                sys.exit(f"process_bench: {tool} is missing; build first (bench/run-all builds it)")
        if not shutil.which("mpv"):
            sys.exit("process_bench: mpv is not installed")
        if not os.environ.get("DISPLAY"):
            sys.exit("process_bench: needs an X server (run it under xvfb-run)")
        self.scratch = tempfile.mkdtemp(prefix="vistrelo-bench-")
        self.runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.sound = None

    def close(self):
        if self.sound:
            self.sound.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def set_sound(self, running):
        if self.sound:
            self.sound.close()
        self.sound = Sound(os.path.join(self.scratch, "sound-on" if running else "sound-off"), running)

    def env(self, **extra):
        env = dict(os.environ)
        env.update(XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb")
        if self.sound:
            env.update(self.sound.env)
        env.update(extra)
        return env

    def work_folder(self, service, saved=None):
        """A fresh working folder and settings for one run of the program; `saved` is the
        catalogue file it finds from the run before."""
        work = tempfile.mkdtemp(dir=self.scratch, prefix="work-")
        shutil.copy(os.path.join(ROOT, "assets", "progress_bar.gif"), work)
        with open(os.path.join(work, "uninit.dll"), "wb") as f:
            f.write(saved or b"Old`http://127.0.0.1:9/old``\r\n")
        config = os.path.join(work, "config", "Vistrelo")
        os.makedirs(config)
        with open(os.path.join(config, "Vistrelo.conf"), "w", encoding="ascii") as f:
            f.write(f"[ListService]\nPrimary={service.root}/\nSecondary=http://127.0.0.1:9\nKey=bench\n")
        return work

    def start_program(self, service, saved=None):
        work = self.work_folder(service, saved)
        prefix = os.environ.get("VISTRELO_BENCH_PREFIX", "").split()
        return subprocess.Popen(prefix + [self.program], cwd=work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                env=self.env(XDG_CONFIG_HOME=os.path.join(work, "config"),
                                             VISTRELO_TRACE="1"))

    @staticmethod
    def trace_reader(process):
        """Collects the program's trace lines in the background: {event: monotonic seconds}."""
        events = {}

        def read():
            for line in process.stderr:
                if line.startswith("vistrelo-trace: "):
                    name, seconds = line.split()[1:3]
                    events[name] = float(seconds)
        threading.Thread(target=read, daemon=True).start()
        return events

    def timed_start(self, command_start, min_width):
        """Starts x_first_paint, then the program; returns (process, start time, paint time)."""
        watcher = subprocess.Popen([self.first_paint, "--min-width", str(min_width), "--timeout", "30"],
                                   stdout=subprocess.PIPE, text=True)
        if watcher.stdout.readline().strip() != "ready":
            raise RuntimeError("x_first_paint did not start")
        started = time.monotonic()
        process = command_start()
        line = watcher.stdout.readline().split()
        watcher.wait()
        painted = float(line[1]) if line and line[0] == "paint" else None
        return process, started, painted

    # --- start-up ---------------------------------------------------------------------

    def startup(self, runs):
        service = ListService(make_catalogue)
        ours_paint, ours_trace_paint, ours_loaded, mpv_paint, bare_paint = [], [], [], [], []
        against_mpv = Pairs()
        try:
            for run in range(runs):
                events = {}
                pair_started = time.monotonic()
                ours_ms = mpv_ms = None

                def start_ours():
                    process = self.start_program(service)
                    events.update(ref=self.trace_reader(process))
                    return process
                process, started, painted = self.timed_start(start_ours, MAIN_WINDOW_MIN_WIDTH)
                trace = events["ref"]
                wait_for(lambda: "list-loaded" in trace, 20)
                stop(process)
                if painted:
                    ours_ms = (painted - started) * 1000
                    ours_paint.append(ours_ms)
                if "first-paint" in trace:
                    ours_trace_paint.append((trace["first-paint"] - started) * 1000)
                if "list-loaded" in trace:
                    ours_loaded.append((trace["list-loaded"] - started) * 1000)

                process, started, painted = self.timed_start(
                    lambda: subprocess.Popen(MPV_COMMON + ["--idle=yes", "--force-window=yes", "--ao=null",
                                                           f"--geometry={WINDOW_SIZE}+0+0"],
                                             env=self.env(), stdin=subprocess.DEVNULL),
                    MAIN_WINDOW_MIN_WIDTH)
                stop(process)
                if painted:
                    mpv_ms = (painted - started) * 1000
                    mpv_paint.append(mpv_ms)
                against_mpv.add(ours_ms, mpv_ms, pair_started)

                process, started, painted = self.timed_start(
                    lambda: subprocess.Popen([self.bare_window], env=self.env(), stdin=subprocess.DEVNULL),
                    MAIN_WINDOW_MIN_WIDTH)
                stop(process)
                if painted:
                    bare_paint.append((painted - started) * 1000)
                log(f"  start-up run {run + 1}: ours paint {fmt(ours_paint)} (own trace {fmt(ours_trace_paint)}),"
                    f" list loaded {fmt(ours_loaded)}; mpv paint {fmt(mpv_paint)}; bare Qt window paint"
                    f" {fmt(bare_paint)}")
        finally:
            service.close()

        print(f"start-up, median of {runs} runs        ours      mpv --idle --force-window   bare Qt window")
        print(f"  to first paint (X DAMAGE)     {median(ours_paint):8.0f} ms {median(mpv_paint):8.0f} ms"
              f" {median(bare_paint):21.0f} ms")
        print(f"  to first paint (own trace)    {median(ours_trace_paint):8.0f} ms")
        print(f"  to seven buttons enabled      {median(ours_loaded):8.0f} ms  (floor set by the timers:"
              f" {TIMER_FLOOR_MS} ms)")
        print(f"  ours / mpv to first paint, each pair: {against_mpv.each()}; median {against_mpv.median_ratio():.2f}x"
              f" ({against_mpv.spread()}, {against_mpv.apart()})")
        complete = len(ours_loaded) == runs and len(ours_paint) == runs
        figure("start-up to first paint", f"{median(ours_paint):.0f} ms (median ratio {against_mpv.median_ratio():.2f}x,"
               f" {against_mpv.spread()})",
               f"mpv --idle --force-window {median(mpv_paint):.0f} ms, bare Qt window {median(bare_paint):.0f} ms",
               "<= 1.0x mpv", against_mpv.met(1.0, runs))
        note(f"start-up: ours, mpv and a bare Qt window start in turn, {runs} times; the ratio is judged per pair"
             f" ({against_mpv.apart()}).")
        figure("start-up to seven buttons enabled", f"{median(ours_loaded):.0f} ms",
               f"timer floor {TIMER_FLOOR_MS} ms (+{median(ours_loaded) - TIMER_FLOOR_MS:.0f} ms)", "<= 2200 ms",
               "met" if complete and median(ours_loaded) <= 2200 else "missed")

    # --- a long list --------------------------------------------------------------------

    def big_catalogue(self, entries):
        """The catalogue file a big playlist of `entries` converts to (bench/big_catalogue)."""
        tool = os.path.join(self.build, "bench", "big_catalogue")
        return subprocess.run([tool, str(entries)], check=True, capture_output=True).stdout

    @staticmethod
    def memory_mib(pid):
        """Resident and anonymous memory (VmRSS, RssAnon) and PSS, in MiB."""
        fields = {}
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                name, _, value = line.partition(":")
                if name in ("VmRSS", "RssAnon"):
                    fields[name] = int(value.split()[0]) / 1024
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
            for line in f:
                if line.startswith("Pss:"):
                    fields["Pss"] = int(line.split()[1]) / 1024
        return fields

    def list_run(self, catalogue):
        """Starts the program with `catalogue` saved and served: ms to the list shown, and its
        memory once the update window has gone."""
        service = ListService(lambda root: catalogue.rstrip(b"\r\n"))
        try:
            started = time.monotonic()
            program = self.start_program(service, saved=catalogue)
            trace = self.trace_reader(program)
            try:
                if not wait_for(lambda: "list-loaded" in trace, 60):
                    raise RuntimeError("the program did not load its list")
                # The update window hides two seconds after the list is in, and start-up's
                # holdings go with it.
                time.sleep(3.5)
                return (trace["list-loaded"] - started) * 1000, self.memory_mib(program.pid)
            finally:
                stop(program)
        finally:
            service.close()

    def list(self, runs, entries=100000, reference_entries=2001):
        big, small = self.big_catalogue(entries), self.big_catalogue(reference_entries)
        log(f"  catalogues: {entries} records {len(big) / 1e6:.1f} MB, {reference_entries} records"
            f" {len(small) / 1e6:.1f} MB")
        shown = Pairs()
        rss, anon, pss = [], [], []  # big minus small, per pair, MB
        small_memory = []
        for run in range(runs):
            pair_started = time.monotonic()
            big_ms, big_memory = self.list_run(big)
            small_ms, small_mem = self.list_run(small)
            shown.add(big_ms, small_ms, pair_started)
            small_memory.append(small_mem)
            # MiB to MB, as the goal counts them.
            rss.append((big_memory["VmRSS"] - small_mem["VmRSS"]) * 1.048576)
            anon.append((big_memory["RssAnon"] - small_mem["RssAnon"]) * 1.048576)
            pss.append((big_memory["Pss"] - small_mem["Pss"]) * 1.048576)
            log(f"  list, pair {run + 1}: {entries} records shown after {big_ms:.0f} ms,"
                f" {big_memory['VmRSS']:.0f} MiB resident ({big_memory['RssAnon']:.0f} anonymous);"
                f" {reference_entries} records {small_ms:.0f} ms, {small_mem['VmRSS']:.0f} MiB"
                f" ({small_mem['RssAnon']:.0f}); ratio {big_ms / small_ms:.2f}, {rss[-1]:+.0f} MB")

        def spread(values):
            return f"{min(values):+.0f} to {max(values):+.0f} MB over {len(values)} pairs"

        print(f"a long list: {entries} records against {reference_entries}, saved and served, {runs} pairs in turn")
        print(f"  to the list shown     {median(shown.ours):8.0f} ms {median(shown.reference):8.0f} ms"
              f"   ratio {shown.median_ratio():.2f}x ({shown.spread()}, {shown.apart()})")
        print(f"  memory above the {reference_entries}-record run: resident {median(rss):+.0f} MB ({spread(rss)}),"
              f" anonymous {median(anon):+.0f} MB, PSS {median(pss):+.0f} MB")
        complete = len(shown.ratios()) == runs
        goal_ms = TIMER_FLOOR_MS + 300
        figure(f"start-up to the list shown, {entries:,} records saved",
               f"{median(shown.ours):.0f} ms ({shown.median_ratio():.2f}x the {reference_entries:,}-record start,"
               f" {shown.spread()})",
               f"{reference_entries:,} records {median(shown.reference):.0f} ms", f"<= {goal_ms} ms",
               "met" if complete and median(shown.ours) <= goal_ms else "missed")
        figure(f"memory with {entries:,} records loaded",
               f"{median(rss):+.0f} MB resident ({spread(rss)}; anonymous {median(anon):+.0f} MB, PSS"
               f" {median(pss):+.0f} MB)",
               f"{reference_entries:,} records: {median([m['VmRSS'] for m in small_memory]):.0f} MiB resident,"
               f" {median([m['RssAnon'] for m in small_memory]):.0f} MiB anonymous",
               "<= +80 MB", "met" if complete and median(rss) <= 80 else "missed")
        note(f"list: the program starts with {entries:,} and with {reference_entries:,} records saved and served,"
             f" in turn, {runs} times ({shown.apart()}); memory is read 3.5 s after the list is in.")

    # --- idle ---------------------------------------------------------------------------

    def idle(self, runs, seconds):
        service = ListService(make_catalogue)
        results = {}
        try:
            for sound in (True, False):
                self.set_sound(sound)
                label = "PulseAudio running" if sound else "no sound server"
                ours, mpv, bare = [], [], []
                for run in range(runs):
                    program = self.start_program(service)
                    trace = self.trace_reader(program)
                    reference = subprocess.Popen(
                        MPV_COMMON + ["--idle=yes", "--force-window=yes", f"--geometry={WINDOW_SIZE}+0+0"],
                        env=self.env(), stdin=subprocess.DEVNULL)
                    empty = subprocess.Popen([self.bare_window], env=self.env(), stdin=subprocess.DEVNULL)
                    try:
                        # Settled: the list is in and the update window has hidden again.
                        if not wait_for(lambda: "list-loaded" in trace, 20):
                            raise RuntimeError("the program did not load its list")
                        time.sleep(3)
                        processes = (program, reference, empty)
                        before = [cpu_seconds(p.pid) for p in processes]
                        t0 = time.monotonic()
                        time.sleep(seconds)
                        after = [cpu_seconds(p.pid) for p in processes]
                        wall = time.monotonic() - t0
                        shares = [100 * (a - b) / wall for a, b in zip(after, before)]
                        ours.append(shares[0])
                        mpv.append(shares[1])
                        bare.append(shares[2])
                    finally:
                        for p in (program, reference, empty):
                            stop(p)
                    log(f"  idle, {label}, run {run + 1}: ours {shares[0]:.2f} %, mpv {shares[1]:.2f} %,"
                        f" bare Qt window {shares[2]:.2f} %")
                results[label] = (median(ours), median(mpv), median(bare))
        finally:
            service.close()

        print(f"idle CPU over {seconds} s, % of one core, median of {runs} runs")
        print(f"  {'':22s} {'ours':>8s} {'mpv idle':>9s} {'bare Qt':>8s}")
        for label, (o, m, b) in results.items():
            print(f"  {label:22s} {o:8.2f} {m:9.2f} {b:8.2f}")
            figure(f"idle CPU, {label}", f"{o:.2f} %", f"mpv --idle {m:.2f} %, bare Qt window {b:.2f} %",
                   "< 1 %", "met" if o < 1 else "missed")

    # --- playing ----------------------------------------------------------------------

    def clip(self):
        """A 720p 25 fps H.264 + AAC clip in MPEG-TS, made once and kept beside the build."""
        folder = os.path.join(self.build, "bench", "media")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "720p25.ts")
        if not os.path.exists(path):
            log("  making the 720p clip (once)...")
            font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
            text = (f"drawtext=fontfile={font}:text='%{{pts\\:hms}}':fontsize=64:fontcolor=white"
                    ":box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60") if os.path.exists(font) else "null"
            subprocess.run(
                ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                 "-f", "lavfi", "-i", f"testsrc2=size=1280x720:rate=25,{text}[out0];"
                 "sine=frequency=440:sample_rate=48000[out1]",
                 "-t", "60", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                 "-g", "50", "-b:v", "2500k", "-c:a", "aac", "-b:a", "128k", "-ac", "2",
                 "-f", "mpegts", path + ".part"], check=True)
            os.replace(path + ".part", path)
        return path

    def measure(self, pid, seconds):
        """CPU share (% of a core) over `seconds`, and the medians of resident, anonymous
        and proportional memory (MiB) sampled each second: a dict."""
        rss, anon, pss = [], [], []
        before = cpu_seconds(pid)
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            time.sleep(1)
            status = status_mib(pid)
            rss.append(status["VmRSS"])
            anon.append(status["RssAnon"])
            pss.append(pss_mib(pid))
        wall = time.monotonic() - t0
        return {"cpu": 100 * (cpu_seconds(pid) - before) / wall, "rss": median(rss), "anon": median(anon),
                "pss": median(pss)}

    def click_first_channel(self, service, since):
        window = wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Vistrelo$"], capture_output=True,
            text=True).stdout.split(), 20, 0.1)
        if not window:
            raise RuntimeError("the main window did not show")
        for _ in range(20):
            # The first channel button, at the middle of its design rectangle.
            subprocess.run(["xdotool", "mousemove", "--window", window[0], "662", "52", "click", "1"])
            if wait_for(lambda: service.asked("/clip.ts", since), 1.5):
                # The pointer leaves the window, as a viewer's does: a hovered button
                # watches the pointer, which is not what this measures.
                subprocess.run(["xdotool", "mousemove", "1900", "1060"])
                return
        raise RuntimeError("clicking the first channel never reached the stream")

    def play_mpv(self, service, size, warmup, seconds):
        since = time.monotonic()
        reference = subprocess.Popen(MPV_COMMON + [f"--geometry={size}+0+0", f"{service.root}/clip.ts"],
                                     env=self.env(), stdin=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: service.asked("/clip.ts", since), 20):
                raise RuntimeError("mpv did not ask for the stream")
            time.sleep(warmup)
            return self.measure(reference.pid, seconds)
        finally:
            stop(reference)

    def play_ours(self, service, warmup, seconds):
        since = time.monotonic()
        program = self.start_program(service)
        trace = self.trace_reader(program)
        try:
            if not wait_for(lambda: "list-loaded" in trace, 20):
                raise RuntimeError("the program did not load its list")
            self.click_first_channel(service, since)
            time.sleep(warmup)
            return self.measure(program.pid, seconds)
        finally:
            stop(program)

    def playing(self, runs, warmup, seconds):
        clip = self.clip()
        self.set_sound(True)
        service = ListService(make_catalogue, {"/clip.ts": clip})
        # Ours, then mpv drawing a picture of our picture's size, in turn.
        cpu, rss, anon, pss = Pairs(), Pairs(), Pairs(), Pairs()
        lags = []  # from ours starting to mpv starting, within a pair
        try:
            for run in range(runs):
                started = time.monotonic()
                ours = self.play_ours(service, warmup, seconds)
                lags.append(time.monotonic() - started)
                mpv = self.play_mpv(service, PLAYER_SIZE, warmup, seconds)
                for pairs, key in ((cpu, "cpu"), (rss, "rss"), (anon, "anon"), (pss, "pss")):
                    pairs.add(ours[key], mpv[key], started)
                log(f"  playing, pair {run + 1}: ours {ours['cpu']:.1f} % resident {ours['rss']:.0f} MiB"
                    f" (anonymous {ours['anon']:.0f}, PSS {ours['pss']:.0f}); mpv {PLAYER_SIZE} {mpv['cpu']:.1f} %"
                    f" resident {mpv['rss']:.0f} MiB (anonymous {mpv['anon']:.0f}, PSS {mpv['pss']:.0f});"
                    f" ratios CPU {ours['cpu'] / mpv['cpu']:.2f}, resident {ours['rss'] / mpv['rss']:.2f},"
                    f" anonymous {ours['anon'] / mpv['anon']:.2f}")
        finally:
            service.close()

        print(f"playing 720p25 H.264 in software, {seconds} s windows after {warmup} s, {runs} pairs, ours then mpv;"
              f" ours: {WINDOW_SIZE} window, {PLAYER_SIZE} picture; mpv: {PLAYER_SIZE} picture")
        print(f"  {'':10s} {'ours':>9s} {'mpv':>9s}   ratio per pair            median  range")
        for label, pairs, unit in (("CPU", cpu, "%"), ("resident", rss, "MiB"), ("anonymous", anon, "MiB"),
                                   ("PSS", pss, "MiB")):
            print(f"  {label:10s} {median(pairs.ours):7.1f}{unit:>3s} {median(pairs.reference):6.1f}{unit:>3s}"
                  f"   {pairs.each():24s} {pairs.median_ratio():6.2f}x {pairs.spread()}")
        print("  (resident counts the pages of every shared library mapped, Qt's among them; anonymous is the"
              " process's own heap and buffers; PSS shares each shared page among the processes that map it)")
        print(f"  ({cpu.apart()}; within a pair mpv started {median(lags):.0f} s after ours)")
        figure("playing 720p25, CPU", f"{median(cpu.ours):.1f} % (median ratio {cpu.median_ratio():.2f}x,"
               f" {cpu.spread()})",
               f"mpv drawing {PLAYER_SIZE} {median(cpu.reference):.1f} %", "<= 1.05x", cpu.met(1.05, runs))
        figure("playing 720p25, resident memory", f"{median(rss.ours):.0f} MiB (median ratio {rss.median_ratio():.2f}x,"
               f" {rss.spread()}; PSS {median(pss.ours):.0f} MiB)",
               f"mpv drawing {PLAYER_SIZE} {median(rss.reference):.0f} MiB (PSS {median(pss.reference):.0f} MiB)",
               "<= 1.15x", rss.met(1.15, runs))
        figure("playing 720p25, anonymous memory",
               f"{median(anon.ours):.0f} MiB (median ratio {anon.median_ratio():.2f}x, {anon.spread()})",
               f"mpv drawing {PLAYER_SIZE} {median(anon.reference):.0f} MiB", "<= 1.0x", anon.met(1.0, runs))
        figure("playing 720p25, proportional memory (PSS), for information",
               f"{median(pss.ours):.0f} MiB (median ratio {pss.median_ratio():.2f}x, {pss.spread()})",
               f"mpv drawing {PLAYER_SIZE} {median(pss.reference):.0f} MiB", "-", "-")
        note(f"playing: ours and mpv drawing our picture's size ({PLAYER_SIZE}) play in turn, {runs} pairs"
             f" ({cpu.apart()}); goals are judged on the median of the pairs' ratios. CPU figures taken while"
             f" other work shares the machine are indicative only (load average at the end:"
             f" {os.getloadavg()[0]:.1f}).")


def fmt(values):
    return f"{values[-1]:.0f} ms" if values else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["startup", "list", "idle", "playing"])
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--runs", type=int, default=None)
    parser.add_argument("--seconds", type=int, default=None, help="measuring window")
    args = parser.parse_args()

    bench = Bench(os.path.abspath(args.build))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        if args.what == "startup":
            bench.startup(args.runs or 7)
        elif args.what == "list":
            bench.list(args.runs or 5)
        elif args.what == "idle":
            bench.idle(args.runs or 3, args.seconds or 30)
        else:
            bench.playing(args.runs or 5, 5, args.seconds or 20)
    finally:
        bench.close()


if __name__ == "__main__":
    main()
