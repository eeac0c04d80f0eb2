#!/usr/bin/env python3
"""Closing the application in every state a user may leave it in: tavrin-vask (the phone, in a window on
an X server of its own, with no desktop portal) and tavrin-peer (the desktop) on another host with real
Avahi, paired through the same code file, over a link slowed to a few megabits so that a transfer takes
seconds. In each round the window is started again on the same data folder and the application is
closed at a chosen moment, by its window's close button (the window manager's request) or by SIGTERM:
while a photo, a stack of two photos or a file from the Files tab is sent (its original still being
copied out for sending, or on the wire), while the desktop sends one, and around the Files tab's Choose
File with the window's own file dialog (open, closed with Escape, or used to pick a file). Each time it
ends with 0 and without a sanitizer report, and the next start finds the link and the libraries as a
user would. Last the X server ends under the window: the application says so and ends with 1, without a
crash or a sanitizer report; started on a new display it finds the file picked before a close still the
newest in the Files tab's list.

Usage: app_window_close.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import signal
import struct
import sys
import time
import zlib

from lab import SKIPPED, Failure, log, main, run, take_tools, wait_until
from link_peers import peer, start_hosts
from window import APP_LOG, Display, application

PREFIX = "tvwclose"
LOG = r"(?:local\.tavrin-vask\.(?:App|Files): )?"
# The window of the mid-size phone, in points: the newest photo's tile and the one beside it, the
# desktop's tavrin, the Files tab's place in the tab bar, the Choose File button above it, and the
# file dialog's first row.
TILE = (328, 627)
BESIDE = (196, 627)
LEFT_EDGE = (6, 611)
FILES_TAB = (196, 800)
CHOOSE_FILE = (196, 746)
FIRST_ROW = (150, 289)
ROW_STEP = 39
RATE = "12mbit"
# The files in the application's folder, which the dialog lists first, one a row.
PICKED = ["picked-a.txt", "picked-b.txt"]
# The dialog's highlighted row, which only the file dialog shows.
HIGHLIGHT = (48, 140, 198)

# (what, the moment, seconds after it, how the application is closed). Sends of a photo, a stack and a
# file: "released" is the drop itself, "staging" the desktop's sight of the released cards (the
# originals are being copied out then), "receiving" the first bytes at the desktop. "receive": the
# desktop's own progress lines. "choose": the file dialog "open", "cancelled" with Escape, or used to pick
# the file named.
ROUNDS = [
    ("photo", "released", 0.0, "signal"),
    ("photo", "staging", 0.0, "signal"),
    ("photo", "staging", 0.0, "window"),
    ("photo", "receiving", 0.0, "window"),
    ("photo", "receiving", 1.5, "signal"),
    ("stack", "staging", 0.0, "window"),
    ("stack", "receiving", 0.5, "signal"),
    ("file", "staging", 0.0, "signal"),
    ("file", "receiving", 0.5, "window"),
    ("receive", r"sending: \S+ 25% .*", 0.0, "window"),
    ("receive", r"sending: \S+ 100% .*", 0.0, "signal"),
    ("receive", r"sending: \S+ 100% .*", 0.3, "window"),
    ("choose", "open", 0.0, "window"),
    ("choose", "open", 0.0, "signal"),
    ("choose", "cancelled", 0.0, "window"),
    ("choose", "cancelled", 0.0, "signal"),
    ("choose", PICKED[0], 0.0, "signal"),
    ("choose", PICKED[1], 0.0, "window"),
]


def noise(path, width, height):
    """A PNG of random pixels, which no compression shrinks: `width` x `height` x 3 bytes on the wire."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    rows = b"".join(b"\x00" + os.urandom(width * 3) for _ in range(height))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))
    return path


def slow_link(host):
    run("ip", "netns", "exec", host.namespace, "tc", "qdisc", "add", "dev", host.interface, "root", "tbf",
        "rate", RATE, "burst", "32kbit", "latency", "400ms")


def close(display, app, how):
    if how == "signal":
        log("SIGTERM to the application")
        app.popen.send_signal(signal.SIGTERM)
    else:
        display.close_window()


def highlighted(display):
    """How many pixels of the window have the colour of the dialog's highlighted row."""
    return display.count_pixels(lambda r, g, b: abs(r - HIGHLIGHT[0]) + abs(g - HIGHLIGHT[1])
                                + abs(b - HIGHLIGHT[2]) < 12)


def newest_file(app):
    """The Files tab's newest file as the tab tells it: (name, the middle of its cell)."""
    shown = app.expect(LOG + r"newest file (\S+) at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    x, y, width, height = (int(value) for value in shown.groups()[1:])
    return shown.group(1), (x + width // 2, y + height // 2)


def send(display, app, desk, what, moment):
    """Starts sending `what` and returns at `moment` of it."""
    if what == "file":
        display.click(FILES_TAB)
        _name, cell = newest_file(app)
        display.drag(cell, (LEFT_EDGE[0], cell[1]), steps=16, hold=0.4)
    else:
        if what == "stack":
            display.ctrl_click(BESIDE)
        display.drag(TILE, LEFT_EDGE, steps=16, hold=0.4)
    if moment == "staging":
        desk.expect(r"peer drag released at .*", timeout=30)
    elif moment != "released":
        desk.expect(moment, timeout=30)


def choose(display, app, state):
    """Opens the Files tab's Choose File, whose dialog lists the application's folder, and leaves it in
    `state`."""
    display.click(FILES_TAB)
    newest_file(app)
    display.click(CHOOSE_FILE)
    wait_until("the file dialog", lambda: highlighted(display) > 5000, timeout=30)
    if state == "cancelled":
        display.key("Escape")
        wait_until("the file dialog to close", lambda: highlighted(display) == 0, timeout=30)
    elif state in PICKED:
        row = (FIRST_ROW[0], FIRST_ROW[1] + ROW_STEP * PICKED.index(state))
        display.run("xdotool", "mousemove", "--window", display.window, str(row[0]), str(row[1]),
                    "click", "--repeat", "2", "--delay", "80", "1")
        if newest_file(app)[0] != state:
            raise Failure(f"the picked {state} is not the newest file in the Files tab")


def display_gone(display, app, host):
    """Ends the X server under the window: the application says why it ends and ends with 1, with no
    crash and no sanitizer report."""
    log("ending the X server")
    display.server.popen.kill()
    app.expect(r"tavrin-vask: the display went away; the application ends", timeout=30)
    code = app.popen.wait(timeout=30)
    reports = [name for name in os.listdir(host.folder) if name.startswith("sanitizer")]
    if code != 1 or reports:
        raise Failure(f"the application ended with {code} as its display went"
                      + (f", with sanitizer reports {reports}" if reports else ""))


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    for host in (a, b):
        slow_link(host)
    beside = noise(os.path.join(a.folder, "beside.png"), 400, 300)
    outgoing = noise(os.path.join(a.folder, "outgoing.png"), 1600, 1200)
    incoming = noise(os.path.join(b.folder, "incoming.png"), 1000, 800)
    documents = os.path.join(a.folder, "data", "Documents")
    os.makedirs(documents)
    with open(os.path.join(documents, "report.bin"), "wb") as file:
        file.write(os.urandom(6 * 1024 * 1024))
    # The dialog opens on the application's folder, which holds the files to pick.
    folder = os.path.join(a.folder, "start")
    os.makedirs(folder)
    for name in PICKED:
        with open(os.path.join(folder, name), "w") as file:
            file.write(f"{name}, picked before a close.\n")
    display = Display(lab, a)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")

    picked = "report.bin"
    # Last the display goes under the window, and a start on a new one finds everything saved still there.
    ending = [("display", None, 0.0, "server"), ("check", None, 0.0, "signal")]
    for number, (what, moment, delay, how) in enumerate(ROUNDS + ending, start=1):
        log(f"round {number}: {what}, closed by {how} {delay} s after {moment!r}")
        app = application(a, display, APP, PHOTOS, added=[beside, outgoing] if number == 1 else (),
                          label=f"app-{number}", cwd=folder)
        app.expect(APP_LOG + r"status: connected, peer: Studio desk", timeout=60)
        desk.expect(r"status: connected", timeout=60)
        display.find_window()
        if what == "receive":
            desk.send(f"send {incoming}")
            desk.expect(moment, timeout=30)
        elif what == "choose":
            choose(display, app, moment)
            picked = moment if moment in PICKED else picked
        elif what == "check":
            # What was saved before the closes is all there.
            display.click(FILES_TAB)
            if newest_file(app)[0] != picked:
                raise Failure("the Files tab lost what it held")
        elif what == "display":
            display_gone(display, app, a)
            display = Display(lab, a)
            desk.expect(r"status: (?:disconnected|searching).*", timeout=30)
            continue
        else:
            send(display, app, desk, what, moment)
        time.sleep(delay)
        close(display, app, how)
        code = app.popen.wait(timeout=60)
        app.read(1.0)
        reports = [name for name in os.listdir(a.folder) if name.startswith("sanitizer")]
        if code != 0 or reports:
            raise Failure(f"round {number}: the application ended with {code}"
                          + (f" and sanitizer reports {reports}" if reports else ""))
        desk.expect(r"status: (?:disconnected|searching).*", timeout=30)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
