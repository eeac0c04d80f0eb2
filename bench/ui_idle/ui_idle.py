#!/usr/bin/env python3
"""ui_idle: what the application's window draws and costs while nobody touches it, measured on the real
tavrin-vask started as ./run starts it (the binary with a data folder of its own, here holding a library
of 1,000 photos and 1,000 files) on an X server of its own, in the states a user leaves it in. For each
state it prints the frames drawn and the CPU used per second over the measured span, read from outside
the program: the render loop's own timing lines (QSG_RENDER_TIMING=1) and /proc.

The desktop peer (tavrin-peer) and the application run in two network namespaces with their own Avahi,
as the end-to-end tests run them (tests/e2e/lab.py), so that the connected states are real ones.

Where a state's own animation runs at rest (the badge's orbit while it searches, the resting clipboard
cards' float with the empty card, a text card and the desktop's card beside it, the pairing cube), or the
user scrolls the Photos grid with the wheel while the badge searches, it is compared in interleaved
rounds (A, B, A, B) with the baseline: a plain window of the same size showing one animated 44-point item
(ui_idle_plain), the one paused while the other is measured; the ratio is the median of the rounds' CPU
ratios. The goal for each is at most 3 times the plain window, and the wheel at most 60 frames a second.

    ui_idle TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS UI_IDLE_PLAIN [SECONDS]    (10 by default)

The build writes a `ui_idle` beside ui_idle_plain that names the four programs. Needs root (network
namespaces), Xvfb and xdotool; llvmpipe is pinned to LP_NUM_THREADS (2 unless set). UI_IDLE_STATES, a
comma-separated list of parts of state names ("pairing cube,Clipboard"), measures only the states whose
names hold one of them, and runs only the starts that show one (every state unless set).
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from lab import Failure, Lab, log, remove_stale_namespaces, skip_reason  # noqa: E402
from link_peers import peer, start_hosts  # noqa: E402
from render_meter import measure, render_timing, settle, wait  # noqa: E402
from window import Display, application, end, picture  # noqa: E402

PREFIX = "tvidle"
LOG = r"(?:local\.tavrin-vask(?:\.ios)?\.[A-Za-z]+: )?"
PHOTOS = 1000
FILES = 1000
ROUNDS = 4
# The mid-size phone's window: the tab bar's three tabs and the badge in the header.
TABS = {"Photos": (82, 800), "Files": (196, 800), "Clipboard": (311, 800)}
BADGE = (355, 89)
# The Clipboard tab's paste control, above the tab bar; the middle of the Photos grid.
PASTE = (196, 729)
GRID = (196, 450)
# A wheel turned fast: notches a second.
WHEEL_NOTCHES = 50
# At most 3 times the plain window; the wheel draws at most 60 frames a second.
GOAL_RATIO = 3.0
GOAL_WHEEL_FRAMES = 60.0
# Under 1 % of a core, no frame: the goal of every state without an animation of its own.
QUIET_CPU = 1.0


def fill_library(host, folder, photos_tool):
    """The data folder `folder` of `host` with PHOTOS photos in its library and FILES files in Documents/:
    sixteen pictures of a camera-like size, each used again under other names, and short notes."""
    pictures = []
    for kind in range(16):
        hue = (kind * 47 % 256, kind * 91 % 256, kind * 23 % 256)
        pictures.append(picture(320, 240, lambda x, y, h=hue: (h[0], (h[1] + x) % 256, (h[2] + y) % 256)))
    source = os.path.join(host.folder, "pictures")
    os.makedirs(source, exist_ok=True)
    paths = []
    for number in range(PHOTOS):
        path = os.path.join(source, f"IMG_{number:04d}.png")
        with open(path, "wb") as file:
            file.write(pictures[number % 16])
        paths.append(path)
    data = os.path.join(host.folder, folder)
    env = dict(os.environ, XDG_DATA_HOME=host.folder)
    subprocess.run([photos_tool, "--data", data, "access", "read-write", "authorized"], check=True,
                   capture_output=True, timeout=60, env=env)
    subprocess.run([photos_tool, "--data", data, "add", *paths], check=True, capture_output=True, timeout=600,
                   env=env)
    documents = os.path.join(data, "Documents")
    os.makedirs(documents, exist_ok=True)
    for number in range(FILES):
        if number % 2:
            with open(os.path.join(documents, f"Scan {number:04d}.png"), "wb") as file:
                file.write(pictures[number % 16])
        else:
            with open(os.path.join(documents, f"Note {number:04d}.txt"), "w") as file:
                file.write(f"Note {number}\n" * 20)
    log(f"library of {PHOTOS} photos and {FILES} files in {data}")


class Bench:
    def __init__(self, lab, seconds):
        self.lab = lab
        self.seconds = seconds
        self.results = []
        self.compared = []
        self.host, self.desk_host = start_hosts(lab)
        self.display = Display(lab, self.host)
        self.env = render_timing({"LP_NUM_THREADS": os.environ.get("LP_NUM_THREADS", "2")})
        fill_library(self.host, "data", PHOTOS_TOOL)

    def wants(self, *names):
        """Whether one of the states `names` is to be measured (UI_IDLE_STATES)."""
        parts = [part for part in os.environ.get("UI_IDLE_STATES", "").split(",") if part]
        return not parts or any(part in name for part in parts for name in names)

    def start(self, paired, arguments=()):
        app = application(self.host, self.display, APP, PHOTOS_TOOL, paired=paired, arguments=arguments,
                          env=self.env)
        return app

    def state(self, app, name, animated=None):
        """Measures `app` in state `name`, once the window settled (or, with an animation of the state's
        own named by `animated`, after a moment); not measured when not wanted."""
        if not self.wants(name):
            return None
        if animated is None:
            settle(app, quiet=1.0, limit=15.0)
        else:
            wait(app, 2.0)
        rest = measure(app, self.seconds)
        self.results.append((name, rest, animated))
        note = f"  (animates: {animated})" if animated else ""
        print(f"{name:<44} {rest.frames_per_second:6.1f} frames/s  {rest.cpu_percent:6.2f} % of a core{note}",
              flush=True)
        return rest

    def click(self, point):
        self.display.click(point)

    def wheel(self, down, seconds):
        """Turns the mouse wheel over the Photos grid, WHEEL_NOTCHES a second for about `seconds`, down
        (or up): the process that turns it."""
        notches = max(1, int(seconds * WHEEL_NOTCHES))
        return subprocess.Popen(
            ["ip", "netns", "exec", self.host.namespace, "env", f"DISPLAY={self.display.name}", "xdotool",
             "mousemove", "--window", self.display.window, str(GRID[0]), str(GRID[1]),
             "click", "--repeat", str(notches), "--delay", str(1000 // WHEEL_NOTCHES), "5" if down else "4"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def against_plain(self, app, name, wheel=False):
        """The state `app` stands in now against the plain window with one animated item, in interleaved
        rounds of SECONDS / ROUNDS each, the other process stopped meanwhile; with `wheel`, the wheel turns
        over the grid through each of the app's rounds, down and up by turns. Also records the state. Not
        measured when not wanted."""
        if not self.wants(name):
            return None
        os.kill(app.popen.pid, signal.SIGSTOP)
        plain = self.host.program("plain", [PLAIN], env=dict(self.env, DISPLAY=self.display.name,
                                                           QT_QPA_PLATFORM="xcb"))
        wait(plain, 2.0)
        span = self.seconds / ROUNDS
        ratios, ours, theirs = [], [], []
        try:
            for number in range(ROUNDS):
                for running, stopped in ((app, plain), (plain, app)):
                    os.kill(stopped.popen.pid, signal.SIGSTOP)
                    os.kill(running.popen.pid, signal.SIGCONT)
                    turning = self.wheel(number % 2 == 0, span + 1.0) if wheel and running is app else None
                    wait(running, 0.5)
                    rest = measure(running, span)
                    if turning:
                        turning.kill()
                        turning.wait()
                    (ours if running is app else theirs).append(rest)
                # A round where the baseline was measured at no CPU at all gives no ratio, not a zero.
                if theirs[-1].cpu_percent:
                    ratios.append(ours[-1].cpu_percent / theirs[-1].cpu_percent)
        finally:
            os.kill(app.popen.pid, signal.SIGCONT)
            os.kill(plain.popen.pid, signal.SIGCONT)
            plain.stop()
        if not ratios:
            raise Failure(f"{name}: the plain window used no CPU in any round")
        ratio = statistics.median(ratios)
        fastest = max(r.frames_per_second for r in ours)
        print(f"{name + ' against the plain window':<44} {statistics.median(r.frames_per_second for r in ours):6.1f}"
              f" / {statistics.median(r.frames_per_second for r in theirs):.1f} frames/s (at most {fastest:.1f}),"
              f" {statistics.median(r.cpu_percent for r in ours):.1f} / "
              f"{statistics.median(r.cpu_percent for r in theirs):.1f} % of a core, median ratio "
              f"{ratio:.2f} (rounds: {', '.join(f'{r:.2f}' for r in ratios)})", flush=True)
        self.compared.append((name, ratio, fastest if wheel else None))
        return ratio

    def unpaired(self):
        """Never paired: the first start shows the pairing cube; closed with its "x", the tabs rest."""
        app = self.start(paired=False)
        app.expect(LOG + r"Pairing cube ready to be held", timeout=60)
        self.display.find_window()
        self.state(app, "first start, pairing cube shown", animated="the floating cube")
        self.against_plain(app, "first start, pairing cube shown")
        self.click(BADGE)
        self.state(app, "after the cube is closed (Photos)")
        self.click(TABS["Files"])
        self.state(app, "no pairing, Files")
        self.click(TABS["Clipboard"])
        self.state(app, "no pairing, Clipboard", animated="the resting cards' float")
        self.against_plain(app, "no pairing, Clipboard")
        # Text copied on this display and pasted: the text card rests and floats in place of the empty one.
        self.display.copy(b"Pick up the keys on the way home", "UTF8_STRING")
        self.click(PASTE)
        self.state(app, "no pairing, Clipboard, a text card", animated="the resting cards' float")
        self.against_plain(app, "no pairing, Clipboard, a text card")
        self.click(TABS["Photos"])
        self.state(app, "no pairing, Photos")
        end(app)

    def demo(self):
        """The demonstration, played once by itself, after its transfer."""
        app = self.start(paired=False, arguments=["--pixel-transfer-demo", "0.5"])
        self.display.find_window()
        wait(app, 6.0)
        self.state(app, "the demo after its transfer")
        end(app)

    def paired(self):
        """Paired by code, the desktop away: the badge searches; then the desktop comes."""
        app = self.start(paired=True)
        app.expect(LOG + r"status: disconnected", timeout=60)
        self.display.find_window()
        self.state(app, "paired and searching (Photos)", animated="the badge's orbit")
        self.against_plain(app, "paired and searching")
        self.against_plain(app, "paired and searching, the grid wheeled", wheel=True)

        # The desktop comes: connected on each tab.
        self.lab.program = PEER
        desk = peer(self.lab, self.desk_host, "mac", "Studio desk")
        app.expect(LOG + r"status: connected, peer: Studio desk", timeout=60)
        self.state(app, "connected, Photos")
        self.click(TABS["Files"])
        self.state(app, "connected, Files")
        self.click(TABS["Clipboard"])
        self.state(app, "connected, Clipboard", animated="the resting cards' float")
        # The desktop's text in the side tavrin beside a text card pasted here.
        self.display.copy(b"Pick up the keys on the way home", "UTF8_STRING")
        self.click(PASTE)
        desk.send("clip from the desk")
        wait(app, 3.0)  # the tab asks for the desktop's offer every 1.5 s
        self.state(app, "connected, Clipboard, both cards", animated="the resting cards' float")
        self.against_plain(app, "connected, Clipboard, both cards")
        self.click(TABS["Photos"])

        # A photo and a file from the desktop land; then the window rests on the tab they landed in.
        photo = os.path.join(self.desk_host.folder, "sent.png")
        with open(photo, "wb") as file:
            file.write(picture(200, 150, lambda x, y: (40, 160, 220)))
        desk.send(f"send {photo}")
        app.expect(LOG + r"landed \d+ photos", timeout=60)
        self.state(app, "after a reception (Photos)")
        note = os.path.join(self.desk_host.folder, "notes.txt")
        with open(note, "w") as file:
            file.write("from the desk\n")
        desk.send(f"send {note}")
        app.expect(LOG + r"landing file notes\.txt into .*", timeout=60)
        self.state(app, "after a reception (Files)")
        end(app, desk)

    def run(self):
        with open("/proc/loadavg") as file:
            load = " ".join(file.read().split()[:3])
        print(f"each state {self.seconds:.0f} s; llvmpipe threads: {self.env['LP_NUM_THREADS']}; "
              f"{PHOTOS} photos, {FILES} files; load {load}", flush=True)

        if self.wants("first start, pairing cube shown", "after the cube is closed (Photos)", "no pairing"):
            self.unpaired()
        if self.wants("the demo after its transfer"):
            self.demo()
        if self.wants("paired and searching", "connected", "after a reception"):
            self.paired()

        resting = [(name, rest) for name, rest, animated in self.results if not animated]
        failed = [name for name, rest in resting if rest.frames or rest.cpu_percent >= QUIET_CPU]
        print(f"at rest: {len(resting) - len(failed)} of the {len(resting)} states without an animation of their "
              f"own drew no frame and used under {QUIET_CPU:.0f} % of a core"
              + (f"; missed: {', '.join(failed)}" if failed else ""), flush=True)
        missed = [name for name, ratio, fastest in self.compared
                  if ratio > GOAL_RATIO or (fastest is not None and fastest > GOAL_WHEEL_FRAMES)]
        print(f"against the plain window: {len(self.compared) - len(missed)} of the {len(self.compared)} states "
              f"within {GOAL_RATIO:.0f} times it (the wheel at most {GOAL_WHEEL_FRAMES:.0f} frames a second)"
              + (f"; missed: {', '.join(missed)}" if missed else ""), flush=True)
        with open("/proc/loadavg") as file:
            print(f"load at the end: {' '.join(file.read().split()[:3])}", flush=True)


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__)
        return 2
    global APP, PEER, PHOTOS_TOOL, PLAIN
    APP, PEER, PHOTOS_TOOL, PLAIN = (os.path.abspath(path) for path in sys.argv[1:5])
    seconds = float(sys.argv[5]) if len(sys.argv) == 6 else 10.0
    reason = skip_reason(PREFIX) or (None if shutil.which("xdotool") else "xdotool is not installed")
    if reason:
        print(f"ui_idle: {reason}")
        return 2
    remove_stale_namespaces(PREFIX)
    with Lab(PREFIX) as lab:
        try:
            Bench(lab, seconds).run()
        except Failure as error:
            print(f"ui_idle: {error}")
            lab.dump_logs()
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
