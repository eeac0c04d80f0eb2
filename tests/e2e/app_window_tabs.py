#!/usr/bin/env python3
"""Every tab still opens after things arrive: tavrin-vask (the phone, in a window on an X server of its
own) and tavrin-peer as the desktop on another host with real Avahi, paired through the same code file,
and a second tavrin-peer as another phone near it, not paired. One after the other the desktop sends a
file (the window is on Photos), a photo (the window is on Clipboard), and a batch of two files and two
photos; then the desktop's clipboard text is dragged out of the Clipboard tab onto this one's; last the
other phone offers its pairing cube, the user pulls it in, the phones pair and the cube's picture lands.
After each, once it has landed, the user taps Photos, Clipboard and Files and each tab shows.

Usage: app_window_tabs.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool/xclip).
"""

import os
import re
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, wait_until
from link_peers import peer, peer_env, start_hosts
from window import ANY_LOG, Display, application, picture

PREFIX = "tvwtabs"
# The tabs' places in the floating tab bar of the mid-size phone's window, in points.
TABS = {"Photos": (82, 800), "Files": (196, 800), "Clipboard": (311, 800)}
# Where the desktop's clipboard card rests in the Clipboard tab.
DESK_CARD = (36, 300)
# Longest a tab may stay locked after what the test waited for has landed: the landing's own end.
LANDING_END = 10.0


def showing(app):
    """The tab the window showed last, by its log."""
    shown = [line for line in app.lines if re.search(r"tab shown: ", line)]
    return shown[-1].rsplit(" ", 1)[-1] if shown else None


def show(app, display, name):
    """Taps the tab `name` until the window shows it (a tap while a landing ends is rightly ignored):
    fails when it never does within the end of a landing."""
    if showing(app) == name:
        return
    deadline = time.monotonic() + LANDING_END
    while True:
        display.click(TABS[name])
        try:
            app.expect(ANY_LOG + rf"tab shown: {name}", timeout=1.0)
            return
        except Failure:
            # Already shown when tapped: the tap chose it again.
            if showing(app) == name:
                return
            if time.monotonic() > deadline:
                raise Failure(f"after the tap the window never showed the {name} tab")


def photos_landed(app, count):
    """Waits until the Photos tab has landed `count` photos, in batches as they were published."""
    while count > 0:
        count -= int(app.expect(ANY_LOG + r"landed (\d+) photos", timeout=30).group(1))


def every_tab(app, display, after):
    log(f"every tab, after {after}")
    for name in ("Photos", "Clipboard", "Files"):
        show(app, display, name)


def nearby_phone(lab, host):
    """Another phone near the window, not paired, that offers its pairing cube when told to park."""
    folder = os.path.join(host.folder, "nearby")
    os.makedirs(folder)
    return host.program("nearby", [lab.program, "--role", "phone", "--data", os.path.join(folder, "data"), "--name",
                                   "Ben phone", "--nearby"], env=dict(peer_env(host), XDG_DATA_HOME=folder))


def scenario(lab):
    if not shutil.which("xdotool") or not shutil.which("xclip"):
        log("xdotool and xclip are needed (scripts/bootstrap installs them)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    held = os.path.join(a.folder, "held.png")
    with open(held, "wb") as file:
        file.write(picture(120, 90, lambda x, y: (220, 90, 40)))

    def made(name, text=None, colour=None):
        path = os.path.join(b.folder, name)
        with open(path, "wb") as file:
            file.write(text.encode() if text is not None else picture(80, 60, lambda x, y: colour))
        return path

    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, added=[held])
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(ANY_LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    # A file, sent while the window is on Photos: it switches to Files and lands it there.
    desk.send("send " + made("item08.txt", text="eight\n"))
    app.expect(ANY_LOG + r"tab shown: Files", timeout=40)
    app.expect(ANY_LOG + r"landing file item08\.txt into .*", timeout=20)
    every_tab(app, display, "a file")

    # A photo, sent while the window is on Clipboard.
    show(app, display, "Clipboard")
    desk.send("send " + made("blue.png", colour=(40, 160, 220)))
    app.expect(ANY_LOG + r"tab shown: Photos", timeout=40)
    photos_landed(app, 1)
    every_tab(app, display, "a photo")

    # Files and photos sent as one batch.
    desk.send("send " + " ".join([made("notes-1.txt", text="one\n"), made("green.png", colour=(40, 200, 60)),
                                  made("notes-2.txt", text="two\n"), made("violet.png", colour=(150, 60, 200))]))
    # Each item is published as it is saved: file, photo, file, photo, each landing in its tab in turn.
    photos_landed(app, 2)
    every_tab(app, display, "a batch of files and photos")

    # The desktop's clipboard text, dragged out of the Clipboard tab, lands on this display's clipboard.
    desk.send("clip from the desk")
    desk.expect(r"clipboard: public\.utf8-plain-text \(13 bytes\)")
    show(app, display, "Clipboard")

    def copied():
        display.drag(DESK_CARD, (DESK_CARD[0] + 220, DESK_CARD[1] + 40))
        return display.clipboard("text/plain;charset=utf-8") == b"from the desk"

    wait_until("the desktop's text on the X clipboard", copied, timeout=30)
    every_tab(app, display, "a clipboard item")

    # The other phone's cube, pulled in from the right edge: the phones pair and the cube's picture lands.
    other = nearby_phone(lab, b)
    other.expect(r"nearby phones: Ana phone$", timeout=40)
    other.send("park")
    other.expect(r"cube offered to Ana phone", timeout=20)
    app.expect(ANY_LOG + r"Phone cube shown receiving", timeout=40)
    revealed = app.expect(ANY_LOG + r"Phone cube revealed at (\d+), (\d+)", timeout=20)
    x, y = int(revealed.group(1)), int(revealed.group(2))
    start = (min(x - 40, 375), y)
    display.drag(start, (start[0] - 140, start[1] + 10), steps=14, hold=0.2)
    app.expect(ANY_LOG + r"Phone pairing completed \(giving: false\)", timeout=60)
    other.expect(r"cube pairing completed \(given, confirmed: yes\)", timeout=40)
    photos_landed(app, 1)
    every_tab(app, display, "the cube's picture from another phone")


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
