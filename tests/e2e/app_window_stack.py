#!/usr/bin/env python3
"""Stacks through the application's real window with one mouse: tavrin-vask (the phone, in a window on an
X server of its own) and tavrin-peer (the desktop) on another host with real Avahi, paired through the
same code file. Where the phone's user holds a photo and taps others with a second finger, the desktop's
user Ctrl-clicks them first: in the Photos tab two tiles are Ctrl-clicked (one held longer than a hold
takes; neither opens nor lifts), then a third is held and dragged onto the desktop's tavrin at the left
edge: the desktop's live preview lists three items and the three photos arrive byte for byte, the one
left alone does not. In the Files
tab, among thirty files, one is Ctrl-clicked and the newest held; the wheel scrolls the grid under the
held stack, as a second finger would, and both files arrive on the desktop.

Usage: app_window_stack.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, written_within
from link_peers import code_never_printed, peer, start_hosts
from window import APP_LOG, Display, application, digest, picture

PREFIX = "tvwstack"
LOG = r"(?:local\.tavrin-vask\.(?:App|Files): )?"
# The window of the mid-size phone, in points: the Photos grid's bottom row (its three newest tiles, the
# newest on the right) and the tile above the newest; the desktop's tavrin along the left edge; the Files
# tab's place in the floating tab bar.
BOTTOM_ROW = [(65, 627), (196, 627), (328, 627)]
ABOVE_NEWEST = (328, 495)
LEFT_EDGE = (6, 611)
FILES_TAB = (196, 800)
# Between two file cells of a row.
FILE_COLUMN_STEP = 123
WHEEL_UP = "4"


def four_photos(folder):
    paths = []
    for number, colour in enumerate([(200, 40, 40), (40, 160, 60), (40, 60, 200), (220, 180, 30)]):
        path = os.path.join(folder, f"photo-{number}.png")
        with open(path, "wb") as file:
            file.write(picture(240 + number * 8, 180, lambda x, y, c=colour: (c[0], (c[1] + x) % 256, c[2])))
        paths.append(path)
    return paths


def received_digests(desk, host, count):
    digests = set()
    for _ in range(count):
        name = desk.expect(r"received: (\S+)", timeout=40).group(1)
        digests.add(digest(os.path.join(host.folder, "data", "Downloads", name)))
    return digests


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    photos = four_photos(a.folder)
    # Thirty files, the newest last.
    documents = os.path.join(a.folder, "data", "Documents")
    os.makedirs(documents)
    files = []
    for number in range(30):
        path = os.path.join(documents, f"file-{number:02}.txt")
        with open(path, "w") as file:
            file.write(f"File number {number}\n" * (20 + number))
        os.utime(path, (1700000000 + number * 60, 1700000000 + number * 60))
        files.append(path)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, added=photos)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(APP_LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    # The library shows the newest photo last: the bottom row holds the three added last.
    # The second click is held longer than a hold takes: it picks all the same, and lifts nothing.
    display.ctrl_click(BOTTOM_ROW[0])
    display.ctrl_click(BOTTOM_ROW[1], held=0.5)
    display.drag(BOTTOM_ROW[2], LEFT_EDGE, steps=16, hold=0.4)
    desk.expect(r"peer drag items: 3")
    if received_digests(desk, b, 3) != {digest(path) for path in photos[1:]}:
        raise Failure("the photos that arrived are not the three of the stack")
    if written_within(desk, r"received: .*", 1.0):
        raise Failure("a photo left alone was sent too")

    # One file beside the newest is Ctrl-clicked, the newest held.
    display.click(FILES_TAB)
    shown = app.expect(LOG + r"newest file file-29\.txt at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    x, y, width, height = (int(value) for value in shown.groups())
    newest = (x + width // 2, y + height // 2)
    display.ctrl_click((newest[0] - FILE_COLUMN_STEP, newest[1]))
    display.press(newest)
    time.sleep(0.4)
    display.run("xdotool", "click", WHEEL_UP)
    moved = app.expect(LOG + r"newest file file-29\.txt at (-?\d+) (-?\d+) \d+ \d+", timeout=20)
    if int(moved.group(2)) <= y:
        raise Failure(f"the wheel moved the held file's cell from {y} to {moved.group(2)}")
    display.slide_and_release(newest, (6, newest[1]), steps=16)
    desk.expect(r"peer drag items: 2")
    if received_digests(desk, b, 2) != {digest(path) for path in files[28:]}:
        raise Failure("the files that arrived are not the two of the stack")

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
