#!/usr/bin/env python3
"""The Photos tab through the application's real window: tavrin-vask (the phone, in a window on an X
server of its own) with forty photos in its library, each of a colour of its own, and tavrin-peer (the
desktop) on another host with real Avahi, paired through the same code file.

The user swipes the grid down to older photos and taps the Photos tab again: the grid goes back to its
newest row, whose last tile shows the newest photo. Then the user holds that tile, drags it down onto
the bottom target and lets go there: the tab bar sinks away while the photo is over the target and
comes back, the library asks "Delete this photo?", and "Delete" moves the photo into Recently Deleted;
the recovery toast is announced, and the next photo takes the burned one's tile.

Usage: app_window_photos.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import subprocess
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, wait_until
from link_peers import code_never_printed, peer, start_hosts
from window import ANY_LOG, APP_LOG, Display, application, grab, near, picture

PREFIX = "tvwphotos"
PHOTOS_COUNT = 40
# The window of the mid-size phone, in points: the Photos tab in the floating tab bar, the middle of
# the grid, the bottom target below the footer and the "Delete" button of the confirmation.
PHOTOS_TAB = (82, 800)
GRID = (196, 420)
BOTTOM_TARGET = (196, 836)
DELETE_BUTTON = (260, 486)


def colour(index):
    return ((index * 53) % 200 + 40, (index * 97) % 200 + 40, (index * 31) % 200 + 40)


def forty_photos(folder):
    photos = []
    for index in range(PHOTOS_COUNT):
        path = os.path.join(folder, f"photo-{index:02}.png")
        with open(path, "wb") as file:
            file.write(picture(120, 90, lambda x, y, i=index: colour(i)))
        photos.append(path)
    return photos


def photos_tool(host, *arguments):
    return subprocess.run([PHOTOS, "--data", os.path.join(host.folder, "data"), *arguments], capture_output=True,
                          text=True, timeout=20, env=dict(os.environ, XDG_DATA_HOME=host.folder), check=True).stdout


def scenario(lab):
    if not shutil.which("xdotool") or not shutil.which("xwd"):
        log("xdotool and xwd are needed (scripts/bootstrap installs them)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, added=forty_photos(a.folder))
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(APP_LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()
    newest = colour(PHOTOS_COUNT - 1)
    shots = os.environ.get("TAVRIN_SHOT_FOLDER", a.folder)

    # Older photos, then the tab chosen again.
    for _swipe in range(3):
        display.drag((GRID[0], GRID[1] - 150), (GRID[0], GRID[1] + 250), steps=6, hold=0.0)
        time.sleep(0.3)
    display.click(PHOTOS_TAB)
    x, y, w, h = (int(v) for v in app.expect(
        ANY_LOG + r"reselected: newest photo \S+ at (-?\d+) (-?\d+) (\d+) (\d+)", timeout=30).groups())
    tile = (x + w // 2, y + h // 2)

    def shows_newest():
        _, _, pixel = grab(display)
        return near(pixel(*tile), newest)

    wait_until("the newest photo's tile after the reselect", shows_newest, timeout=20)

    # The burn: held, dragged down onto the bottom target, let go; the tab bar sinks away meanwhile.
    display.run("xdotool", "mousemove", "--window", display.window, str(tile[0]), str(tile[1]), "mousedown", "1")
    time.sleep(0.5)
    for step in range(1, 17):
        display.run("xdotool", "mousemove", "--window", display.window,
                    str(tile[0] + (BOTTOM_TARGET[0] - tile[0]) * step // 16),
                    str(tile[1] + (BOTTOM_TARGET[1] - tile[1]) * step // 16))
        time.sleep(0.03)
    app.expect(ANY_LOG + r"tab bar sinks away: a drag uses the bottom target", timeout=20)
    time.sleep(0.5)
    grab(display, os.path.join(shots, "photos-burn-held.png"))
    display.run("xdotool", "mouseup", "1")
    # The bar comes back as the drop ends, about when the library asks.
    heard = {app.expect(ANY_LOG + r"(asking: Delete this photo\?|tab bar back)", timeout=20).group(1)
             for _line in range(2)}
    if heard != {"asking: Delete this photo?", "tab bar back"}:
        raise Failure(f"after the drop: {sorted(heard)}")
    time.sleep(0.5)
    grab(display, os.path.join(shots, "photos-burn-confirmation.png"))
    display.click(DELETE_BUTTON)
    app.expect(ANY_LOG + r"deletion confirmed", timeout=20)
    app.expect(ANY_LOG + r"Announcement: Recovery: Photos App → Recently Deleted", timeout=20)
    grab(display, os.path.join(shots, "photos-burn-recovery.png"))
    wait_until("the photo in Recently Deleted", lambda: "photo-39.png" in photos_tool(a, "trash"))
    # The grid closes up on its bottom: the photo now the newest stands where the burned one stood.
    after = colour(PHOTOS_COUNT - 2)
    wait_until("the next photo in the newest tile", lambda: near(grab(display)[2](*tile), after), timeout=10)
    if "photo-39.png" in photos_tool(a, "list"):
        raise Failure("the burned photo is still in the library")

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
