#!/usr/bin/env python3
"""Photos from the desktop landing in the application's real window: tavrin-vask (the phone, in a
window on an X server of its own) with one photo in its library, and tavrin-peer (the desktop) on
another host with real Avahi, paired through the same code file. The desktop sends three photos as one
batch. The window is grabbed as the cards land and after: each photo is in the phone's library, the
last one's tile shows it where its landing ended, the newest row shows all three, and no arrival card
is left over the grid.

Usage: app_window_arrivals.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import subprocess
import sys

from lab import SKIPPED, Failure, log, main, take_tools, wait_until
from link_peers import code_never_printed, peer, start_hosts
from window import Display, application, grab, near, picture

PREFIX = "tvwland"
LOG = r"(?:local\.tavrin-vask\.(?:App|Gallery): )?"
COLOURS = [(40, 160, 220), (230, 200, 40), (150, 60, 200)]


def scenario(lab):
    if not shutil.which("xdotool") or not shutil.which("xwd"):
        log("xdotool and xwd are needed (scripts/bootstrap installs them)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    held = os.path.join(a.folder, "held.png")
    with open(held, "wb") as file:
        file.write(picture(300, 225, lambda x, y: (220, 90, 40)))
    sent = []
    for number, colour in enumerate(COLOURS):
        path = os.path.join(b.folder, f"sent-{number}.png")
        with open(path, "wb") as file:
            file.write(picture(200, 150, lambda x, y, c=colour: c))
        sent.append(path)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, added=[held])
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    desk.send("send " + " ".join(sent))
    # The photos land batch by batch as the phone publishes them; the window is grabbed as the first
    # card flies.
    shots = os.environ.get("TAVRIN_SHOT_FOLDER", a.folder)
    frames = []
    landed = 0
    while landed < len(COLOURS):
        match = app.expect(LOG + r"(?:landing photo \S+ into (-?\d+) (-?\d+) (\d+) (\d+)|landed (\d+) photos)",
                           timeout=40)
        if match.group(5):
            landed += int(match.group(5))
            continue
        frames.append(tuple(int(value) for value in match.groups()[:4]))
        if len(frames) in (1, 2):
            grab(display, os.path.join(shots, f"arrivals-window-landing-{len(frames)}.png"))
    if len(frames) != len(COLOURS):
        raise Failure(f"{len(frames)} of the {len(COLOURS)} photos had a tile to land in")

    # The last photo's tile is where its landing ended, and the grid's newest row (three tiles 130
    # points apart, the newest at the right) shows the three photos once its thumbnails came. (A photo
    # that landed earlier moved one place on with each later one.)
    x, y, w, h = frames[-1]
    newest_row = [(x - 260, y, w, h), (x - 130, y, w, h), (x, y, w, h)]

    def tiles_show_the_photos():
        _, _, pixel = grab(display)
        centres = [pixel(tx + tw // 2, ty + th // 2) for tx, ty, tw, th in newest_row]
        return all(any(near(centre, colour) for centre in centres) for colour in COLOURS)

    wait_until("the landed tiles showing the three photos", tiles_show_the_photos, timeout=20)
    # No card is left over the grid: above the tiles nothing shows a sent photo or a document's page
    # (the edge's receipt light may still glow there).
    def nothing_over_the_grid():
        width, _, pixel = grab(display)
        top = min(y for _, y, _, _ in frames)
        for y in range(200, top - 20, 10):
            for x in range(10, width - 10, 10):
                shown = pixel(x, y)
                if any(near(shown, colour) for colour in COLOURS) or near(shown, (245, 245, 245), 12):
                    log(f"still drawn over the grid at ({x}, {y}): {shown}")
                    return False
        return True

    wait_until("no card over the grid", nothing_over_the_grid, timeout=10)
    grab(display, os.path.join(shots, "arrivals-window-landed.png"))

    listed = subprocess.run([PHOTOS, "--data", os.path.join(a.folder, "data"), "list"], capture_output=True,
                            text=True, timeout=20, env=dict(os.environ, XDG_DATA_HOME=a.folder))
    names = listed.stdout
    for number in range(len(COLOURS)):
        if f"sent-{number}.png" not in names:
            raise Failure(f"sent-{number}.png is not in the phone's library: {names}")

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
