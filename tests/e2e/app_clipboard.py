#!/usr/bin/env python3
"""The Clipboard tab end to end: the application (the phone, in a window on an X server of its own)
and tavrin-peer (the desktop) on two hosts with real Avahi, paired through the same code file. The
desktop's text is offered as a card in the side tavrin; dragging it out of the tavrin puts the text on
the application's X clipboard, under every standard text target. Text copied on that display is pasted
with the tab's paste control and dragged into the tavrin; the desktop prints it. A picture goes the same round: copied here, pasted and
sent, the desktop receives it; put on the desktop's clipboard and dragged out, the same bytes land here.
Last a picture file copied in a file manager is pasted as the picture it holds and sent as one, also
when a folder was copied with it (the folder is left out, and the footer says so).

Usage: app_clipboard.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool and xclip).
"""

import os
import shutil
import sys
import time

from lab import SKIPPED, Failure, log, main, take_tools, wait_until
from link_peers import code_never_printed, peer, start_hosts
from window import Display, application, picture

PREFIX = "tvclip"
LOG = r"(?:local\.tavrin-vask\.App: )?"
# The window of the mid-size phone, in points: the Clipboard tab's place in the floating tab bar, the
# paste control above the tab bar, and where the two cards rest.
TAB = (311, 800)
PASTE = (196, 729)
PHONE_CARD = (196, 426)
DESK_CARD = (36, 300)


def scenario(lab):
    if not shutil.which("xdotool") or not shutil.which("xclip"):
        log("xdotool and xclip are needed (scripts/bootstrap installs them)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    # The desktop's text, dragged out of the tavrin, lands on this display's clipboard.
    desk.send("clip from the desk")
    desk.expect(r"clipboard: public\.utf8-plain-text \(13 bytes\)")
    display.click(TAB)
    time.sleep(2.0)  # the tab asks for the desktop's offer at once and every 1.5 s
    display.drag(DESK_CARD, (DESK_CARD[0] + 220, DESK_CARD[1] + 40))
    wait_until("the desktop's text on the X clipboard",
               lambda: display.clipboard("text/plain;charset=utf-8") == b"from the desk")
    # Any desktop program pastes it: plain `xclip -o` asks for UTF8_STRING, older ones for STRING or TEXT.
    for target in ("UTF8_STRING", "STRING", "TEXT", "text/plain"):
        if display.clipboard(target) != b"from the desk":
            raise Failure(f"the desktop's text is not on the X clipboard as {target}")

    # Text copied here is pasted and dragged into the tavrin; the desktop prints it.
    time.sleep(1.0)
    display.copy(b"from the phone", "UTF8_STRING")
    display.click(PASTE)
    time.sleep(1.0)
    display.drag(PHONE_CARD, (PHONE_CARD[0] - 180, PHONE_CARD[1]))
    desk.expect(r"clipboard received: public\.plain-text \(14 bytes\)")
    desk.expect(r"clipboard text: from the phone")

    # A picture both ways.
    time.sleep(1.5)
    png = picture(2, 1, lambda x, y: (255, 0, 0) if x == 0 else (0, 0, 255))
    display.copy(png, "image/png")
    display.click(PASTE)
    time.sleep(1.0)
    display.drag(PHONE_CARD, (PHONE_CARD[0] - 180, PHONE_CARD[1]))
    desk.expect(r"clipboard received: public\.png \(%d bytes\)" % len(png))

    desks = picture(2, 1, lambda x, y: (0, 160, 0) if x == 0 else (255, 255, 255))
    back = os.path.join(b.folder, "desk.png")
    with open(back, "wb") as file:
        file.write(desks)
    desk.send(f"clip-file {back}")
    desk.expect(r"clipboard: public\.png \(%d bytes\)" % len(desks))
    time.sleep(2.0)
    display.drag(DESK_CARD, (DESK_CARD[0] + 220, DESK_CARD[1] + 40))
    wait_until("the desktop's picture on the X clipboard", lambda: display.clipboard("image/png") == desks)

    # A picture file copied in a file manager here is pasted as the picture it holds, and sent as one.
    time.sleep(1.0)
    copied = picture(3, 1, lambda x, y: (255, 200, 0))
    path = os.path.join(a.folder, "copied.png")
    with open(path, "wb") as file:
        file.write(copied)
    display.copy(f"file://{path}\r\n".encode(), "text/uri-list")
    display.click(PASTE)
    time.sleep(1.0)
    display.drag(PHONE_CARD, (PHONE_CARD[0] - 180, PHONE_CARD[1]))
    desk.expect(r"clipboard received: public\.png \(%d bytes\)" % len(copied))

    # A picture file copied with a folder: the picture is pasted and sent as one, not as a link to
    # where it lies here; the folder is left out, and the tab's footer says so.
    time.sleep(1.0)
    beside = picture(6, 2, lambda x, y: (0, 200, 255) if x < 3 else (255, 255, 0))
    path = os.path.join(a.folder, "beside.png")
    with open(path, "wb") as file:
        file.write(beside)
    folder = os.path.join(a.folder, "Holiday")
    os.makedirs(folder, exist_ok=True)
    display.copy(f"file://{path}\r\nfile://{folder}/\r\n".encode(), "text/uri-list")
    display.click(PASTE)
    # The tab's notice, which the window also speaks.
    app.expect(r"(?:local\.tavrin-vask\.Accessibility: )?Announcement: \S*Holiday\S* is left out: folders aren\S+t sent\.",
               timeout=20)
    display.drag(PHONE_CARD, (PHONE_CARD[0] - 180, PHONE_CARD[1]))
    desk.expect(r"clipboard received: public\.png \(%d bytes\)" % len(beside))

    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
