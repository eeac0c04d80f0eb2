#!/usr/bin/env python3
"""The share tool's sheet on a real display: tavrin-peer's phone role pairs with the desktop on another
host and leaves the pairing for the share tool; tavrin-vask-share, started with three files on an X
server of the phone's host, shows its sheet, sends the batch up to 100 %, confirms, lets its card leave
and exits 0, and the desktop has the three files byte for byte. With the desktop stopped the sheet waits
12 s and offers Retry; once the desktop is back a click on Retry sends the files. Escape closes a sheet
that waits: the share is cancelled (exit 1) and leaves nothing staged. Thirteen files show the sheet with
what is wrong, its text anti-aliased in grey, and exit 2 once it is closed.

Usage: share_sheet.py TAVRIN_VASK_SHARE TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import glob
import os
import re
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main
from link_peers import peer, peer_env, start_hosts, stop
from share_tool import ended
from window import Display, digest, grab, keep_graphics_driver

PREFIX = "tvsheet"


def sheet(host, display, label, *items):
    """tavrin-vask-share with its sheet on `display`, on the phone's data folder."""
    runtime = os.path.join(host.folder, "run-user")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = keep_graphics_driver(dict(peer_env(host), QT_QPA_PLATFORM="xcb", DISPLAY=display.name,
                                    XDG_RUNTIME_DIR=runtime))
    return host.program(label, [SHARE, "--data", os.path.join(host.folder, "data"), *items], env=env)


def sheet_ended(display, process, expected):
    """`process` ended with `expected`, and its window is gone: the next sheet's window, called the same,
    is then the only one a search finds."""
    ended(process, expected)
    display.wait_gone("Tavrin")


def arrived(desk, desk_host, files):
    for path in files:
        desk.expect(r"share received: " + re.escape(os.path.basename(path)))
        if digest(os.path.join(desk_host.folder, "data", "Downloads", os.path.basename(path))) != digest(path):
            raise Failure(f"{os.path.basename(path)} arrived changed")


def message_fringes(display, timeout=10.0):
    """How many pixels of the sheet's message, below its title bar (whose Close is in the accent colour),
    are far from a grey: text drawn with sub-pixel anti-aliasing leaves orange and blue fringes at the
    letters' edges, where a phone's grey anti-aliasing leaves none. Waits for the message to be drawn."""
    deadline = time.monotonic() + timeout
    while True:
        width, height, pixel = grab(display)
        inked = [y for y in range(48, height) for x in range(width) if max(pixel(x, y)) < 100]
        if inked:
            break
        if time.monotonic() > deadline:
            raise Failure("the sheet drew no message")
        time.sleep(0.2)
    rows = range(max(min(inked) - 2, 0), min(max(inked) + 3, height))
    return sum(1 for y in rows for x in range(width) if max(pixel(x, y)) - min(pixel(x, y)) > 40)


def retry_point(display):
    """The middle of the Retry button: at the trailing end of the footer's row, above the footer's
    bottom padding."""
    geometry = display.run("xdotool", "getwindowgeometry", display.window).stdout.decode()
    width, height = map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups())
    return width - 54, height - 35


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    desk = peer(lab, b, "mac", "Studio desk")
    phone = peer(lab, a, "phone", "Ana phone")
    phone.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    stop(phone)
    display = Display(lab, a)

    first = []
    for index, size in enumerate((900_000, 40_000, 0)):
        path = os.path.join(a.folder, f"first {index + 1}.bin")
        with open(path, "wb") as file:
            file.write(os.urandom(size))
        first.append(path)
    sender = sheet(a, display, "sheet", *first)
    display.find_window("Tavrin")
    sender.expect(r"desktop: ready: Studio desk", timeout=40)
    sender.expect(r"state: sending")
    sender.expect(r"progress: \[#{20}\] 100%")
    sender.expect(r"state: confirmed: Received on Mac")
    # The card leaves, and the share ends with it.
    sender.expect(r"state: done")
    sheet_ended(display, sender, 0)
    arrived(desk, b, first)

    # Without the desktop the sheet waits for it, then offers Retry; the desktop comes back, and Retry
    # sends the batch.
    stop(desk)
    second = []
    for index in range(3):
        path = os.path.join(a.folder, f"second {index + 1}.txt")
        with open(path, "w", encoding="utf-8") as file:
            file.write(f"the second batch, file {index + 1}\n")
        second.append(path)
    sender = sheet(a, display, "sheet-retry", *second)
    display.find_window("Tavrin")
    sender.expect(r"state: ready, 3 item\(s\)")
    sender.expect(r"desktop: unavailable: .*", timeout=40)
    desk = peer(lab, b, "mac", "Studio desk", run=2)
    desk.expect(r"role: mac")
    display.click(retry_point(display))
    sender.expect(r"desktop: looking")
    sender.expect(r"desktop: ready: Studio desk", timeout=40)
    sender.expect(r"state: confirmed: Received on Mac")
    sheet_ended(display, sender, 0)
    arrived(desk, b, second)
    stop(desk)

    closed = sheet(a, display, "sheet-closed", first[0])
    display.find_window("Tavrin")
    closed.expect(r"state: ready, 1 item\(s\)")
    display.run("xdotool", "windowfocus", "--sync", display.window)
    display.run("xdotool", "key", "Escape")
    sheet_ended(display, closed, 1)
    if glob.glob(os.path.join(a.folder, "data", "tmp", "TavrinShare-*")):
        raise Failure("a closed share left its staged files")

    # Thirteen files, as a file manager's "send to" hands them over with no terminal to read: the sheet
    # says what is wrong and offers Close, and the exit status still says it was a wrong use.
    too_many = sheet(a, display, "sheet-13", *[first[0]] * 13)
    display.find_window("Tavrin")
    too_many.expect(r"state: failed: Choose between 1 and 12 items to send\.")
    # The sheet's text, grey on its light background, is anti-aliased in grey as the phone draws it.
    fringes = message_fringes(display)
    if fringes:
        raise Failure(f"the sheet's message has {fringes} coloured pixels at its letters' edges")
    display.run("xdotool", "windowfocus", "--sync", display.window)
    display.run("xdotool", "key", "Escape")
    sheet_ended(display, too_many, 2)


if __name__ == "__main__":
    SHARE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    if len(sys.argv) == 3:
        sys.argv.pop(1)
    sys.exit(main(PREFIX, scenario, __doc__))
