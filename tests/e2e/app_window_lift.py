#!/usr/bin/env python3
"""The photo lift through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with one photo in its library, and tavrin-peer (the desktop) on another host with
real Avahi, paired through the same code file. The user holds the photo's tile, drags it onto the
desktop's tavrin at the left edge and lets go: the desktop shows the live preview while the pointer
moves (its pose and picture), and the photo's original arrives in its Downloads byte for byte.

Usage: app_window_lift.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import sys

from lab import Failure, main, take_tools
from link_peers import code_never_printed
from window import digest, phone_and_desk, picture

PREFIX = "tvwlift"
# The window of the mid-size phone, in points: the one photo's tile, at the grid's newest end, and the
# desktop's tavrin along the left edge.
TILE = (328, 627)
LEFT_EDGE = (6, 611)


def beach(folder):
    photo = os.path.join(folder, "beach.png")
    with open(photo, "wb") as file:
        file.write(picture(400, 300, lambda x, y: (x * 255 // 400, y * 255 // 300, 128)))
    return [photo]


def scenario(lab):
    display, desk, b, (photo,) = phone_and_desk(lab, APP, PHOTOS, PEER, beach)

    display.drag(TILE, LEFT_EDGE, steps=16, hold=0.4)
    desk.expect(r"peer drag: \S+ at y ([0-9.]+), fraction (-?[0-9.]+)")
    desk.expect(r"peer drag picture: \d+ x \d+")
    name = desk.expect(r"received: (\S+\.png)", timeout=40).group(1)
    if digest(os.path.join(b.folder, "data", "Downloads", name)) != digest(photo):
        raise Failure("the photo that arrived is not the original")

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
