#!/usr/bin/env python3
"""The pairing cube handed to a desktop through the application's window, on two hosts with real Avahi:
tavrin-vask (the phone, never paired, in a window on an X server of its own) shows the pairing cube on
its first start; the user holds the cube, drags it into the left edge and lets go; tavrin-peer --cube
(the desktop) receives it and hands it back; the returned cube is saved into the phone's Photos, byte
for byte the cube artwork; both sides pair the link with the code the cube session derived (each logs
the other's key as the other logs its own) and connect to each other.
Then tavrin-cube-app (the application's models without the window) starts on the same data folder with
a pairing code, and a new desktop with the same code: they pair by the code, and the cube picture saved
before, sent through the application's photo sender, arrives in the new desktop's Downloads byte for byte.

Usage: app_cube_pairing.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS TAVRIN_CUBE_APP
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import re
import shutil
import sys
import time

from cube_pairing import peer as cube_peer
from lab import SKIPPED, Failure, expect_first, log, main, take_tools
from link_peers import CODE, peer_env, start_hosts
from window import Display, application, digest, end, hand_over_cube

PREFIX = "tvappcube"
LOG = r"(?:local\.tavrin-vask\.[A-Za-z]+: )?"
ARTWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Tavrin Cube.png")
# The mid-size phone's window: the cube floats about its middle; the left edge takes it.
CUBE = (195, 425)
LEFT_EDGE = (6, 430)


def saved_copies(folder):
    """The files under `folder` that hold the cube artwork's bytes."""
    wanted = digest(ARTWORK)
    found = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if os.path.getsize(path) == os.path.getsize(ARTWORK) and digest(path) == wanted:
                found.append(path)
    return found


def fingerprints(process, pattern):
    found = [re.search(pattern + r" ((?:[0-9a-f]{2}:){7}[0-9a-f]{2})", line) for line in process.lines]
    return [match.group(1) for match in found if match]


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    lab.program = PEER
    desk = cube_peer(lab, b, "mac", "Studio desk")
    desk.expect(r"cube: waiting")

    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, paired=False)
    app.expect(LOG + r"Pairing cube shown", timeout=60)
    display.find_window()
    app.expect(LOG + r"Pairing cube ready to be held", timeout=30)

    # Hold the cube, drag it into the left edge and let go, until the desktop received it: a hand-over
    # that either side could not complete ("Couldn’t connect. Try again.", or no desktop found yet on a
    # busy network) gives the phone a fresh cube with its problem under it, and the user tries again.
    handed_over = None

    def received():
        nonlocal handed_over
        # The link may connect before or after the cube has landed.
        handed_over = app.cursor
        side, match = expect_first([(desk, r"cube: received|cube issue: .*"),
                                    (app, LOG + r"Pairing cube issue: .*")], timeout=40)
        if side is desk and match.group(0) == "cube: received":
            return True
        time.sleep(3.0)
        return False

    hand_over_cube(display, app, CUBE, LEFT_EDGE, "Mac", taken=received)

    desk.expect(r"cube: handed back")
    # Whether the desktop saw the held cube's pull live depends on how soon its preview session opened
    # during the drag, which a busy machine delays: told, not required.
    pulls = [line for line in desk.lines if re.fullmatch(r"cube pull: \d+%", line)]
    log(f"the desktop saw the held cube's pull: {', '.join(pulls) if pulls else 'not during this drag'}")
    app.expect(LOG + r"Announcement: Tavrin Cube saved to Photos", timeout=40)
    if not saved_copies(os.path.join(a.folder, "data")):
        raise Failure("the phone's data folder holds no copy of the cube artwork")

    app.cursor = handed_over
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    desk.expect(r"peer: Ana phone")
    for process, other in ((app, desk), (desk, app)):
        own = fingerprints(process, r"Cube pairing key of this device")
        seen = fingerprints(other, r"Cube pairing begins with peer key")
        if not own or own != seen:
            raise Failure(f"{process.label} logged its key as {own}, the other saw {seen}")
    # The window's program ends here to free its data folder, with the edges' fades and receipts of the
    # hand-over still running: it must still end cleanly, leaving nothing for the leak checker.
    end(app, desk)

    # Paired by a code this time: the application's models on the same data folder, a desktop on a fresh
    # one; the cube picture saved above goes to it.
    code_file = a.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    desk_code = b.write("code", CODE + "\n")
    os.chmod(desk_code, 0o600)
    desk_data = os.path.join(b.folder, "data-code")
    desk = b.program("mac-code", [PEER, "--role", "mac", "--data", desk_data, "--name", "Second desk",
                                  "--code-file", desk_code], env=peer_env(b))
    models = a.program("app-code", [CUBE_APP, "--data", os.path.join(a.folder, "data"), "--name", "Ana phone",
                                    "--code-file", code_file], env=peer_env(a))
    service = models.expect(r"pairing stored: (tavrin-vask-[0-9a-f]{24})").group(1)
    desk.expect(rf"pairing stored: {service}")
    models.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    models.expect(r"app: photo sent", timeout=40)
    name = desk.expect(r"received: (.+\.png)").group(1)
    if digest(os.path.join(desk_data, "Downloads", name)) != digest(ARTWORK):
        raise Failure(f"{name} differs from the cube artwork")
    end(models, desk)
    for process in lab.processes:
        if any(re.search(r"\b[0-9a-f]{32}\b", line) for line in process.lines):
            raise Failure(f"{process.label} printed something like a pairing code")


if __name__ == "__main__":
    APP, PEER, PHOTOS, CUBE_APP = take_tools(3)
    sys.exit(main(PREFIX, scenario, __doc__))
