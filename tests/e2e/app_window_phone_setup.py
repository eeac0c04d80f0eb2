#!/usr/bin/env python3
"""The phone pairing setup from a lift, through the application's real window: tavrin-vask (Ana's phone,
in a window on an X server of its own, never paired) with a photo in its library and a text file in its
Documents, and tavrin-peer as Ben's phone on another host with real Avahi, looking for nearby phones.
The pairing cube of the first start is put away. A file of the Files tab dragged into the right edge,
toward a phone not paired yet, opens the pairing cube for another phone, and the cube is put away again;
so does the photo dragged into the right edge of the Photos tab. There the cube goes nowhere when dragged
to the left (the desktop's side is not what was asked for); into the right edge it is offered to Ben's
phone, which takes it: the phones pair, and the photo dragged into the right edge once more arrives in
Ben's library byte for byte.

Usage: app_window_phone_setup.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, written_within
from link_peers import peer_env, start_hosts
from window import ANY_LOG, Display, application, hand_over_cube, picture, send_photo_to_phone

PREFIX = "tvphsetup"
# The mid-size phone's window, in points: the cube floats about its middle; the tab bar's Photos and
# Files; the one photo's tile at the grid's newest end, and the right edge beside it.
CUBE = (195, 425)
RIGHT_EDGE = (384, 430)
PHOTOS_TAB = (82, 800)
FILES_TAB = (196, 800)
TILE = (328, 627)
RIGHT_OF_TILE = (384, 611)


def put_cube_away(display, app):
    """Throws the floating cube down, which closes the pairing setup."""
    app.expect(ANY_LOG + r"Pairing cube ready to be held", timeout=30)
    display.drag(CUBE, (CUBE[0], CUBE[1] + 300), steps=10, hold=0.6)
    app.expect(ANY_LOG + r"Pairing cube put away", timeout=20)


def lift_into_right_edge(display, app, start, what):
    """Holds `start` and drags it into the right edge: the pairing cube shows for a phone."""
    display.drag(start, (RIGHT_OF_TILE[0], start[1]), steps=16, hold=0.4)
    try:
        app.expect(ANY_LOG + r"Pairing cube shown", timeout=20)
    except Failure:
        raise Failure(f"{what} dragged toward the unpaired phone opened no pairing setup") from None


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    photo = os.path.join(a.folder, "beach.png")
    with open(photo, "wb") as file:
        file.write(picture(400, 300, lambda x, y: (x * 255 // 400, y * 255 // 300, 128)))
    documents = os.path.join(a.folder, "data", "Documents")
    os.makedirs(documents, exist_ok=True)
    with open(os.path.join(documents, "notes.txt"), "w") as file:
        file.write("Bring the tent.\n" * 20)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, added=[photo], paired=False)
    ben = b.program("phone-b", [PEER, "--role", "phone", "--data", os.path.join(b.folder, "data"),
                                "--name", "Ben phone", "--nearby"], env=peer_env(b))
    app.expect(ANY_LOG + r"Pairing cube shown", timeout=60)
    display.find_window()
    put_cube_away(display, app)

    display.click(FILES_TAB)
    shown = app.expect(ANY_LOG + r"newest file notes\.txt at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30)
    x, y, width, height = (int(value) for value in shown.groups())
    lift_into_right_edge(display, app, (x + width // 2, y + height // 2), "a file")
    put_cube_away(display, app)

    display.click(PHOTOS_TAB)
    time.sleep(1.0)  # the tab comes in
    lift_into_right_edge(display, app, TILE, "a photo")
    app.expect(ANY_LOG + r"Pairing cube ready to be held", timeout=30)
    display.drag(CUBE, (6, CUBE[1]), steps=16, hold=0.6)
    if written_within(app, ANY_LOG + r"Pairing cube released on the Mac side.*", 3.0):
        raise Failure("the phone pairing setup took the cube toward the desktop")

    ben.expect(r"nearby phones: Ana phone$", timeout=40)
    hand_over_cube(display, app, CUBE, RIGHT_EDGE, "iPhone")
    ben.expect(r"offer from Ana phone", timeout=40)
    ben.send("accept")
    ben.expect(r"cube pairing completed \(taken, confirmed: yes\)", timeout=60)
    app.expect(ANY_LOG + r"Phone pairing completed \(giving: true\)", timeout=60)
    app.expect(ANY_LOG + r"Phone cube view ended", timeout=20)

    send_photo_to_phone(app, display, TILE, RIGHT_OF_TILE, photo, os.path.join(b.folder, "data"))
    ben.expect(r"received: beach\.png", timeout=40)

if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
