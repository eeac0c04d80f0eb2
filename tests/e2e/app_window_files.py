#!/usr/bin/env python3
"""The Files tab through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with a text file in its Documents, and tavrin-peer (the desktop) on another host with
real Avahi, paired through the same code file. The user opens the Files tab, taps the file to preview it in the window and closes
the preview, holds the file's cell,
drags it onto the desktop's tavrin at the left edge and lets go: the desktop shows the live preview and
the file arrives in its Downloads byte for byte. Then the desktop sends two files as one batch: both
land in the grid (each card flies into its cell) and are kept in the phone's Documents byte for byte.

Usage: app_window_files.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys

from lab import SKIPPED, Failure, log, main, wait_until
from link_peers import code_never_printed, peer, start_hosts
from window import Display, application, digest

PREFIX = "tvwfiles"
LOG = r"(?:local\.tavrin-vask\.(?:App|Files): )?"
# The window of the mid-size phone, in points: the Files tab's place in the floating tab bar.
FILES_TAB = (196, 800)


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    documents = os.path.join(a.folder, "data", "Documents")
    os.makedirs(documents, exist_ok=True)
    notes = os.path.join(documents, "notes.txt")
    with open(notes, "w") as file:
        file.write("Call the plumber on Monday.\n" * 40)
    sent = []
    for number in range(2):
        path = os.path.join(b.folder, f"minutes-{number}.txt")
        with open(path, "w") as file:
            file.write(f"Minutes of meeting {number}\n" * (50 + number))
        sent.append(path)

    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    display.click(FILES_TAB)
    shown = app.expect(LOG + r"newest file notes\.txt at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    x, y, width, height = (int(value) for value in shown.groups())
    centre = (x + width // 2, y + height // 2)
    # A tap previews the text inside the window; Escape closes the preview.
    display.click(centre)
    app.expect(LOG + r"previewing notes\.txt as text", timeout=20)
    display.run("xdotool", "key", "--window", display.window, "Escape")
    app.expect(LOG + r"preview of notes\.txt closed", timeout=20)
    display.drag(centre, (6, centre[1]), steps=16, hold=0.4)
    desk.expect(r"peer drag: \S+ at y ([0-9.]+), fraction (-?[0-9.]+)")
    name = desk.expect(r"received: (\S+\.txt)", timeout=40).group(1)
    if digest(os.path.join(b.folder, "data", "Downloads", name)) != digest(notes):
        raise Failure("the file that arrived is not the one sent")

    desk.send("send " + " ".join(sent))
    landed = set()
    while len(landed) < len(sent):
        match = app.expect(LOG + r"landing file (\S+) into (-?\d+) (-?\d+) (\d+) (\d+)", timeout=40)
        landed.add(match.group(1))
    for path in sent:
        kept = os.path.join(documents, os.path.basename(path))
        wait_until(f"{os.path.basename(path)} in the phone's Documents", lambda k=kept: os.path.exists(k))
        if digest(kept) != digest(path):
            raise Failure(f"{os.path.basename(path)} was not kept byte for byte")
    if landed != {os.path.basename(path) for path in sent}:
        raise Failure(f"the cards landed for {sorted(landed)}")

    code_never_printed(lab)


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PHOTOS = os.path.abspath(sys.argv.pop(3)) if len(sys.argv) == 4 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
