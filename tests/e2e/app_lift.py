#!/usr/bin/env python3
"""The photo lift's main road against a real desktop peer: the application's lift models (tavrin-lift-app)
on one host and tavrin-peer (the desktop) on another, with real Avahi, paired by code. The app holds a
new photo, drags it to the desktop's edge and lets go over the ready tavrin. The desktop shows the live
preview while the finger moves (its poses and picture), and the photo's original arrives in its
Downloads byte for byte.

Usage: app_lift.py TAVRIN_LIFT_APP TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import hashlib
import os
import sys

from lab import Failure, main
from link_peers import CODE, peer, peer_env, start_hosts

PREFIX = "tvlift"


def application(lab, host):
    data = os.path.join(host.folder, "data")
    code_file = host.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    return host.program("app", [APP, "--data", data, "--name", "Ana phone", "--code-file", code_file],
                        env=dict(peer_env(host), QT_QPA_PLATFORM="offscreen"))


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).digest()


def scenario(lab):
    a, b = start_hosts(lab)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app = application(lab, a)

    original = app.expect(r"app: photo \S+ from (\S+)").group(1)
    desk.expect(r"status: connected", timeout=40)
    app.expect(r"app: holding", timeout=40)

    # The live preview: the card's pose, then its picture, while the finger moves.
    drag = desk.expect(r"peer drag: (\S+) at y ([0-9.]+), fraction (-?[0-9.]+)").group(1)
    width, height = (int(n) for n in desk.expect(r"peer drag picture: (\d+) x (\d+)").groups())
    if max(width, height) > 640 or width * 3 != height * 4:
        raise Failure(f"the live preview's picture is {width} x {height}")
    app.expect(r"app: released, queued")

    name = desk.expect(r"received: (\S+\.jpg)").group(1)
    app.expect(r"app announces: Photo sent to Mac", timeout=40)
    if digest(os.path.join(b.folder, "data", "Downloads", name)) != digest(original):
        raise Failure("the photo that arrived is not the original")
    print(f"drag {drag} delivered {name}")


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
