#!/usr/bin/env python3
"""The Clipboard tab end to end: the application (the phone, in a window on an X server of its own)
and tavrin-peer (the desktop) on two hosts with real Avahi, paired through the same code file. The
desktop's text is offered as a card in the side tavrin; dragging it out of the tavrin puts the text on
the application's X clipboard. Text copied on that display is pasted with the tab's paste control and
dragged into the tavrin; the desktop prints it. A picture goes the same round: copied here, pasted and
sent, the desktop receives it; put on the desktop's clipboard and dragged out, the same bytes land here.

Usage: app_clipboard.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool and xclip).
"""

import os
import shutil
import subprocess
import sys
import time

from lab import SKIPPED, Failure, log, main, wait_until
from link_peers import CODE, peer, peer_env, start_hosts

PREFIX = "tvclip"
LOG = r"(?:local\.tavrin-vask\.App: )?"
# The window of the mid-size phone, in points: the Clipboard tab's place in the floating tab bar, the
# paste control above the tab bar, and where the two cards rest.
TAB = (311, 800)
PASTE = (196, 729)
PHONE_CARD = (196, 426)
DESK_CARD = (36, 300)


class Display:
    """An X server inside a host's namespace and the X tools that drive it."""

    def __init__(self, lab, host):
        self.host = host
        self.name = f":{400 + os.getpid() % 500}"
        lab.daemon(host, "xvfb", ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"])
        wait_until("the X server", lambda: self.run("xdotool", "getmouselocation", check=False).returncode == 0)
        self.window = None

    def run(self, *command, data=None, check=True):
        result = subprocess.run(
            ["ip", "netns", "exec", self.host.namespace, "env", f"DISPLAY={self.name}", *command],
            input=data, capture_output=True, timeout=20,
        )
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    def find_window(self):
        found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "Tavrin Vask")
        self.window = found.stdout.split()[0].decode()

    def click(self, point):
        log(f"click at {point}")
        self.run("xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1")

    def drag(self, start, end, steps=12):
        """Presses at `start`, holds it past the card's 0.09 s hold, moves to `end` and lets go."""
        log(f"drag from {start} to {end}")
        self.run("xdotool", "mousemove", "--window", self.window, str(start[0]), str(start[1]), "mousedown", "1")
        time.sleep(0.3)
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
            time.sleep(0.03)
        time.sleep(0.1)
        self.run("xdotool", "mouseup", "1")

    def copy(self, data, mime):
        """Puts `data` on this display's clipboard, as another program's copy would. xclip stays behind
        to serve it (with no pipe of ours open) until another program takes the clipboard."""
        subprocess.run(
            ["ip", "netns", "exec", self.host.namespace, "env", f"DISPLAY={self.name}",
             "xclip", "-selection", "clipboard", "-t", mime, "-i"],
            input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20, check=True,
        )

    def clipboard(self, mime):
        result = self.run("xclip", "-selection", "clipboard", "-t", mime, "-o", check=False)
        return result.stdout if result.returncode == 0 else None


def picture(left, right):
    """A small PNG made here: 2 x 1 pixels of the two RGB colours."""
    import struct
    import zlib

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    rows = b"\x00" + bytes(left) + bytes(right)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def application(lab, host, display):
    data = os.path.join(host.folder, "data")
    runtime = os.path.join(host.folder, "run-user")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    code_file = host.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    # The workspace shows once Photos may be read, as the user's consent on a first start would allow.
    subprocess.run([PHOTOS, "--data", data, "access", "read-write", "authorized"], check=True,
                   capture_output=True, timeout=20, env=dict(os.environ, XDG_DATA_HOME=host.folder))
    env = dict(peer_env(host), QT_QPA_PLATFORM="xcb", DISPLAY=display.name, XDG_RUNTIME_DIR=runtime)
    return host.program("app", [APP, "--data", data, "--name", "Ana phone", "--code-file", code_file], env=env)


def scenario(lab):
    if not shutil.which("xdotool") or not shutil.which("xclip"):
        log("xdotool and xclip are needed (scripts/bootstrap installs them)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    display = Display(lab, a)
    app = application(lab, a, display)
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
    png = picture((255, 0, 0), (0, 0, 255))
    display.copy(png, "image/png")
    display.click(PASTE)
    time.sleep(1.0)
    display.drag(PHONE_CARD, (PHONE_CARD[0] - 180, PHONE_CARD[1]))
    desk.expect(r"clipboard received: public\.png \(%d bytes\)" % len(png))

    desks = picture((0, 160, 0), (255, 255, 255))
    back = os.path.join(b.folder, "desk.png")
    with open(back, "wb") as file:
        file.write(desks)
    desk.send(f"clip-file {back}")
    desk.expect(r"clipboard: public\.png \(%d bytes\)" % len(desks))
    time.sleep(2.0)
    display.drag(DESK_CARD, (DESK_CARD[0] + 220, DESK_CARD[1] + 40))
    wait_until("the desktop's picture on the X clipboard", lambda: display.clipboard("image/png") == desks)

    for process in lab.processes:
        if any(CODE in line for line in process.lines):
            raise Failure(f"{process.label} printed the pairing code")


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PHOTOS = os.path.abspath(sys.argv.pop(3)) if len(sys.argv) == 4 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
