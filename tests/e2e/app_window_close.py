#!/usr/bin/env python3
"""Closing the application while a photo travels: tavrin-vask (the phone, in a window on an X server of
its own) and tavrin-peer (the desktop) on another host with real Avahi, paired through the same code
file, over a link slowed to a few megabits so that a transfer takes seconds. In each round the window
is started again on the same data folder, a photo of a few megabytes starts to travel, one way or the
other, and the application is closed at a chosen moment of it, by its window's close button (the
window manager's request) or by SIGTERM: each time it ends with 0 and without a sanitizer report, and
the next start finds the link and the library as a user would.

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

from lab import SKIPPED, Failure, log, main, run, take_tools
from link_peers import peer, start_hosts
from window import APP_LOG, Display, application

PREFIX = "tvwclose"
# The window of the mid-size phone, in points: the one photo's tile and the desktop's tavrin.
TILE = (328, 627)
LEFT_EDGE = (6, 611)
RATE = "12mbit"

# (direction, the line that starts the clock, seconds after it, how the application is closed)
ROUNDS = [
    ("send", "released", 0.0, "signal"),
    ("send", "receiving", 0.0, "window"),
    ("send", "receiving", 1.5, "signal"),
    ("receive", r"sending: \S+ 25% .*", 0.0, "window"),
    ("receive", r"sending: \S+ 100% .*", 0.0, "signal"),
    ("receive", r"sending: \S+ 100% .*", 0.3, "window"),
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


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    for host in (a, b):
        slow_link(host)
    outgoing = noise(os.path.join(a.folder, "outgoing.png"), 1000, 800)
    incoming = noise(os.path.join(b.folder, "incoming.png"), 1000, 800)
    display = Display(lab, a)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")

    for number, (direction, moment, delay, how) in enumerate(ROUNDS, start=1):
        log(f"round {number}: {direction}, closed by {how} {delay} s after {moment!r}")
        app = application(a, display, APP, PHOTOS, added=[outgoing] if number == 1 else (), label=f"app-{number}")
        app.expect(APP_LOG + r"status: connected, peer: Studio desk", timeout=60)
        desk.expect(r"status: connected", timeout=60)
        display.find_window()
        if direction == "send":
            display.drag(TILE, LEFT_EDGE, steps=16, hold=0.4)
            if moment != "released":
                desk.expect(moment, timeout=30)
        else:
            desk.send(f"send {incoming}")
            desk.expect(moment, timeout=30)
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
