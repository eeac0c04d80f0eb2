#!/usr/bin/env python3
"""The photo viewer through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with four photos in its library, and tavrin-peer (the desktop) on another host with
real Avahi, paired through the same code file. The user taps the second photo's tile, which opens the
viewer; selects it with the round button, swipes to the next photo twice selecting each; then holds the
photo shown, drags it onto the desktop's tavrin at the left edge and lets go: the three selected photos
arrive in the desktop's Downloads byte for byte, and the unselected one does not.

Usage: app_window_viewer.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import sys
import time

from lab import Failure, main
from window import digest, phone_and_desk, picture

PREFIX = "tvwview"
# The window of the mid-size phone, in points. Four photos fill the grid's newest row and the last
# place of the row above it, oldest first: the second photo is the newest row's first tile.
SECOND_TILE = (64, 627)
# The viewer's round selection button at the top right, the middle of the page and the left edge.
SELECT = (352, 77)
MIDDLE = (195, 422)
LEFT_EDGE = (6, 406)


def four_photos(folder):
    photos = []
    for index in range(4):
        path = os.path.join(folder, f"photo-{index}.png")
        with open(path, "wb") as file:
            file.write(picture(400, 300, lambda x, y, i=index: (60 * i, x * 255 // 400, y * 255 // 300)))
        photos.append(path)
    return photos


def scenario(lab):
    display, desk, b, photos = phone_and_desk(lab, APP, PHOTOS, PEER, four_photos)

    display.click(SECOND_TILE)
    time.sleep(1.0)  # the zoom out of the tile
    for page in range(3):
        if page > 0:
            # A quick sideways swipe, let go before a hold could begin.
            display.drag((MIDDLE[0] + 120, MIDDLE[1]), (MIDDLE[0] - 140, MIDDLE[1]), steps=8, hold=0.0)
            time.sleep(1.0)  # the pages settle
        display.click(SELECT)
        time.sleep(0.5)

    display.drag(MIDDLE, LEFT_EDGE, steps=16, hold=0.4)
    received = set()
    for _ in range(3):
        name = desk.expect(r"received: (\S+\.png)", timeout=40).group(1)
        received.add(digest(os.path.join(b.folder, "data", "Downloads", name)))
    if received != {digest(path) for path in photos[1:]}:
        raise Failure("the photos that arrived are not the three selected originals")


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PHOTOS = os.path.abspath(sys.argv.pop(3)) if len(sys.argv) == 4 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
