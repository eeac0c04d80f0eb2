#!/usr/bin/env python3
"""The photo viewer through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with four photos in its library, and tavrin-peer (the desktop) on another host with
real Avahi, paired through the same code file. The badge's menu opens with a tap and closes with
Escape. The user taps the second photo's tile, which opens the viewer, and Escape closes it again.
Tapped once more, the viewer opens; the user selects the photo with the round button, swipes to the next
photo twice selecting each. The photo held, the screen locks, which drops the hold; unlocked, the viewer
shows as it was, without the app's chrome over it. Then the user holds the photo shown and drags it
toward the desktop's tavrin at the left edge, the grid showing through the viewer beneath the lifted photos, and lets go on the tavrin: the
three selected photos arrive in the desktop's Downloads byte for byte, and the unselected one does not;
the viewer went with them.

Usage: app_window_viewer.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS TAVRIN_FAKE_PORTAL
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import sys
import time

from lab import Failure, main, take_tools, wait_until
from window import digest, grab, near, phone_and_desk, picture, screen_saver

PREFIX = "tvwview"
# The window of the mid-size phone, in points. Four photos fill the grid's newest row and the last
# place of the row above it, oldest first: the second photo is the newest row's first tile.
SECOND_TILE = (64, 627)
# The first photo's tile, where the row above holds it, not lifted with the selection; the last photo's
# tile, below the photo the viewer shows.
FIRST_TILE = (327, 496)
LAST_TILE = (327, 627)
# The viewer's round selection button at the top right, the middle of the page and the left edge.
SELECT = (352, 77)
MIDDLE = (195, 422)
LEFT_EDGE = (6, 406)
# The badge in the header, and a place on the first line of its menu.
BADGE = (355, 89)
MENU = (246, 141)
# The Photos tab's place in the floating tab bar.
PHOTOS_TAB = (82, 800)


def pixel_at(display, point):
    return grab(display)[2](*point)


def four_photos(folder):
    photos = []
    for index in range(4):
        path = os.path.join(folder, f"photo-{index}.png")
        with open(path, "wb") as file:
            file.write(picture(400, 300, lambda x, y, i=index: (60 * i, x * 255 // 400, y * 255 // 300)))
        photos.append(path)
    return photos


def scenario(lab):
    saver = None

    def locked_screen(a):
        nonlocal saver
        saver, bus = screen_saver(lab, a, PORTAL)
        return bus

    display, desk, b, photos = phone_and_desk(lab, APP, PHOTOS, PEER, four_photos, on_phone=locked_screen)

    # The badge's menu opens below it, and Escape closes it as a tap beside it does.
    behind = pixel_at(display, MENU)
    display.click(BADGE)
    wait_until("the badge's menu", lambda: not near(pixel_at(display, MENU), behind))
    display.key("Escape")
    wait_until("Escape closing the badge's menu", lambda: near(pixel_at(display, MENU), behind))

    black = (0, 0, 0)
    display.click(SECOND_TILE)
    time.sleep(1.0)  # the zoom out of the tile
    _, _, pixel = grab(display)
    if near(pixel(*MIDDLE), black) or not near(pixel(*LAST_TILE), black):
        raise Failure("the tapped tile did not open the viewer over the grid")
    display.key("Escape")
    time.sleep(1.0)  # the flight back into the tile
    _, _, pixel = grab(display)
    if not near(pixel(*MIDDLE), black) or near(pixel(*LAST_TILE), black):
        raise Failure("Escape did not close the viewer")

    display.click(SECOND_TILE)
    time.sleep(1.0)
    for page in range(3):
        if page > 0:
            # A quick sideways swipe, let go before a hold could begin.
            display.drag((MIDDLE[0] + 120, MIDDLE[1]), (MIDDLE[0] - 140, MIDDLE[1]), steps=8, hold=0.0)
            time.sleep(1.0)  # the pages settle
        display.click(SELECT)
        time.sleep(0.5)

    # Held out of the viewer, the photo brings the app's chrome back over it. The screen locks, which
    # drops the hold; unlocked, the viewer shows as it was, its chrome hidden again.
    display.press(MIDDLE)
    wait_until("the app's chrome over the held photo", lambda: not near(pixel_at(display, PHOTOS_TAB), black))
    saver.send("lock")
    saver.expect(r"^screen locked$")
    saver.send("unlock")
    saver.expect(r"^screen unlocked$")
    display.release()
    wait_until("the viewer without the app's chrome over it", lambda: near(pixel_at(display, PHOTOS_TAB), black))

    # Held and on its way, the grid shows through the viewer: the photo left out of the selection too.
    display.press(MIDDLE)
    time.sleep(0.4)
    display.slide(MIDDLE, (100, 420), steps=6)
    time.sleep(0.4)  # the backdrop's fade
    _, _, pixel = grab(display)
    if near(pixel(*FIRST_TILE), black):
        raise Failure("the grid stays covered beneath the photos lifted out of the viewer")
    display.slide_and_release((100, 420), LEFT_EDGE, steps=10)
    received = set()
    for _ in range(3):
        name = desk.expect(r"received: (\S+\.png)", timeout=40).group(1)
        received.add(digest(os.path.join(b.folder, "data", "Downloads", name)))
    if received != {digest(path) for path in photos[1:]}:
        raise Failure("the photos that arrived are not the three selected originals")
    _, _, pixel = grab(display)
    if not near(pixel(*MIDDLE), black):
        raise Failure("the viewer stays open after its photos were sent")


if __name__ == "__main__":
    APP, PEER, PHOTOS, PORTAL = take_tools(3)
    sys.exit(main(PREFIX, scenario, __doc__))
