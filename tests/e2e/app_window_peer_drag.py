#!/usr/bin/env python3
"""The desktop's drag on the phone's real window: tavrin-vask (the phone, in a window on an X server of
its own) and tavrin-peer (the desktop) on another host with real Avahi, paired through the same code
file. The desktop streams a synthetic drag of a picture (`drag IMAGE`): the phone's window shows the
card coming in at its left edge while it moves, in the Photos tab where such a picture would land, and
nothing once the drag has ended, since nothing was sent. A camera-sized picture comes in the same way;
a file that is no picture is refused with the reason, and the window shows nothing of it.

Usage: app_window_peer_drag.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import sys
import time

from lab import Failure, main, take_tools
from link_peers import code_never_printed
from window import filled_picture, phone_and_desk, picture

PREFIX = "tvwpdrag"
# The card's colour, which nothing else in the window shows.
CARD = (250, 20, 230)


def card_pixels(display):
    return display.count_pixels(lambda r, g, b: r > 200 and g < 90 and b > 180)


def card_comes_and_goes(display, desk, path, what):
    """`drag path` on the desktop: the card shows at the edge while it moves, and is gone once it ended."""
    desk.send(f"drag {path}")
    desk.expect(r"drag started: .*", timeout=30)
    seen = 0
    deadline = time.monotonic() + 1.5
    while time.monotonic() < deadline and seen < 400:
        seen = max(seen, card_pixels(display))
    if seen < 400:
        raise Failure(f"the desktop's card of {what} did not come in at the edge ({seen} of its pixels shown)")
    desk.expect(r"drag released")
    time.sleep(2.0)
    if card_pixels(display) != 0:
        raise Failure(f"the card of {what} stayed after the drag ended")


def scenario(lab):
    display, desk, b, _ = phone_and_desk(lab, APP, PHOTOS, PEER, lambda folder: [])
    card = os.path.join(b.folder, "card.png")
    with open(card, "wb") as file:
        file.write(picture(300, 200, lambda x, y: CARD))
    if card_pixels(display) != 0:
        raise Failure("the window shows the card's colour before the drag")
    card_comes_and_goes(display, desk, card, "a picture")

    camera = os.path.join(b.folder, "camera.png")
    with open(camera, "wb") as file:
        file.write(filled_picture(8000, 6000, CARD))
    card_comes_and_goes(display, desk, camera, "a camera-sized picture")

    notes = os.path.join(b.folder, "notes.png")
    with open(notes, "w") as file:
        file.write("Call the plumber on Monday.\n")
    desk.send(f"drag {notes}")
    desk.expect(r"drag refused: .*notes\.png: not a picture .*")
    time.sleep(0.5)
    if card_pixels(display) != 0:
        raise Failure("the window shows a card of a refused drag")
    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
