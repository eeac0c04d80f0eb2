#!/usr/bin/env python3
"""The Files tab through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with thirty older memos and a newest text file in its Documents, and tavrin-peer (the
desktop) on another host with real Avahi, paired through the same code file. The user opens the Files
tab, swipes the grid down to the older memos and chooses the Files tab again: the grid goes back to its
newest row, where the newest file stands as it did. Then the user taps that file to preview it over the window and closes
the preview with its "Done" and then with Escape, holds the file's cell,
drags it onto the desktop's tavrin at the left edge and lets go: the desktop shows the live preview and
the file arrives in its Downloads byte for byte. Then the desktop sends two files as one batch: both
land in the grid (each card flies into its cell) and are kept in the phone's Documents byte for byte.
Last the user presses "Choose File": the desktop's chooser (the tests' own desktop portal on the
phone's session bus) answers with an archive outside the data folder, which shows in the grid as the
newest file and stays where it is; a tap hands it to the desktop's application through the portal, and
held and dragged onto the desktop's tavrin it arrives there byte for byte.

Usage: app_window_files.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS TAVRIN_FAKE_PORTAL
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, wait_until
from link_peers import code_never_printed, peer, start_hosts
from window import Display, application, desktop_portal, digest, session_bus

PREFIX = "tvwfiles"
LOG = r"(?:local\.tavrin-vask\.(?:App|Files): )?"
# The window of the mid-size phone, in points: the Files tab's place in the floating tab bar, and the
# Choose File button above it, and the middle of the grid.
FILES_TAB = (196, 800)
GRID = (196, 420)
CHOOSE_FILE = (196, 746)
# "Done" in the preview's bar, below the top inset.
PREVIEW_DONE = (354, 81)


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    documents = os.path.join(a.folder, "data", "Documents")
    os.makedirs(documents, exist_ok=True)
    # Made first, the memos are older than the notes: the grid holds more than a screenful below them.
    for number in range(30):
        with open(os.path.join(documents, f"memo-{number:02}.txt"), "w") as file:
            file.write(f"Memo {number}\n")
    time.sleep(0.05)
    notes = os.path.join(documents, "notes.txt")
    with open(notes, "w") as file:
        file.write("Call the plumber on Monday.\n" * 40)
    sent = []
    for number in range(2):
        path = os.path.join(b.folder, f"minutes-{number}.txt")
        with open(path, "w") as file:
            file.write(f"Minutes of meeting {number}\n" * (50 + number))
        sent.append(path)

    outside = os.path.join(a.folder, "outside")
    os.makedirs(outside)
    survey = os.path.join(outside, "survey.zip")
    with open(survey, "wb") as file:
        file.write(b"PK\x05\x06" + os.urandom(96 * 1024))

    bus = session_bus(lab, a)
    portal = desktop_portal(a, PORTAL, bus, survey)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, bus=bus)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    display.click(FILES_TAB)
    shown = app.expect(LOG + r"newest file notes\.txt at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    newest = tuple(int(value) for value in shown.groups())
    # Older files, then the tab chosen again: the newest row comes back into view as it stood.
    for _swipe in range(2):
        display.drag((GRID[0], GRID[1] - 150), (GRID[0], GRID[1] + 250), steps=6, hold=0.0)
        time.sleep(0.3)
    display.click(FILES_TAB)
    deadline = time.monotonic() + 20
    while True:
        told = app.expect(LOG + r"newest file notes\.txt at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=20)
        if tuple(int(value) for value in told.groups()) == newest:
            break
        if time.monotonic() > deadline:
            raise Failure(f"after the reselect the newest file is at {told.groups()}, not {newest}")
    x, y, width, height = newest
    centre = (x + width // 2, y + height // 2)
    # A tap previews the text over the whole window; its "Done", where the header's badge is otherwise,
    # closes it, and so does Escape.
    display.click(centre)
    app.expect(LOG + r"previewing notes\.txt as text", timeout=20)
    display.click(PREVIEW_DONE)
    app.expect(LOG + r"preview of notes\.txt closed", timeout=20)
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

    # The desktop's chooser answers with the archive; it stays outside, referred to by the library.
    display.click(CHOOSE_FILE)
    portal.expect(r"call FileChooser\.OpenFile", timeout=20)
    shown = app.expect(LOG + r"newest file survey\.zip at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    x, y, width, height = (int(value) for value in shown.groups())
    centre = (x + width // 2, y + height // 2)
    if os.path.exists(os.path.join(documents, "survey.zip")):
        raise Failure("the chosen file was copied into Documents")
    # An archive is not previewed in the window: the desktop's application gets the file itself.
    display.click(centre)
    opened = portal.expect(r"call OpenURI\.OpenFile (.+)$", timeout=20).group(1)
    if os.path.realpath(opened) != os.path.realpath(survey):
        raise Failure(f"the desktop was handed {opened}")
    display.drag(centre, (6, centre[1]), steps=16, hold=0.4)
    name = desk.expect(r"received: (\S+\.zip)", timeout=40).group(1)
    if digest(os.path.join(b.folder, "data", "Downloads", name)) != digest(survey):
        raise Failure("the chosen file that arrived is not the one sent")

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS, PORTAL = take_tools(3)
    sys.exit(main(PREFIX, scenario, __doc__))
