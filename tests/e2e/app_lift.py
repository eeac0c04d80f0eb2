#!/usr/bin/env python3
"""The photo lift's main road against real peers: the application's lift models (tavrin-lift-app) on one
host and tavrin-peer on another, with real Avahi, paired by code. The app holds a new photo, drags it to
the desktop's edge and lets go over the ready tavrin: the desktop shows the live preview while the
finger moves (its pose and picture), and the photo's original arrives in its Downloads byte for byte.
Then the same toward the right edge, to another phone (tavrin-peer --role phone --phone-peer), whose
photo library keeps the original byte for byte.

Usage: app_lift.py TAVRIN_LIFT_APP TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import hashlib
import os
import subprocess
import sys

from lab import Failure, main, take_tools
from link_peers import CODE, peer, peer_env, start_hosts

PREFIX = "tvlift"


def application(lab, host, label, *options):
    data = os.path.join(host.folder, label)
    code_file = host.write(f"{label}-code", CODE + "\n")
    os.chmod(code_file, 0o600)
    return host.program(label, [APP, "--data", data, "--name", "Ana phone", "--code-file", code_file, *options],
                        env=dict(peer_env(host), QT_QPA_PLATFORM="offscreen"))


def other_phone(lab, host):
    data = os.path.join(host.folder, "phone")
    # The other phone's user lets Tavrin add to its photo library.
    for level in ("add-only", "read-write"):
        subprocess.run([PHOTOS, "--data", data, "access", level, "authorized"], check=True,
                       stdout=subprocess.DEVNULL)
    code_file = host.write("phone-code", CODE + "\n")
    os.chmod(code_file, 0o600)
    command = [PEER, "--role", "phone", "--phone-peer", "--data", data, "--name", "Bo phone", "--code-file", code_file]
    return host.program("phone", command, env=peer_env(host))


def holding(path, original):
    """Whether some file under `path` has the bytes of `original`."""
    wanted = digest(original)
    for folder, _, names in os.walk(path):
        for name in names:
            if digest(os.path.join(folder, name)) == wanted:
                return True
    return False


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).digest()


def scenario(lab):
    a, b = start_hosts(lab)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app = application(lab, a, "app")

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
    end(app, desk)

    # To the other phone, over the right edge.
    phone = other_phone(lab, b)
    app = application(lab, a, "app-to-phone", "--to-phone")
    original = app.expect(r"app: photo \S+ from (\S+)").group(1)
    phone.expect(r"status: connected", timeout=40)
    app.expect(r"app: holding", timeout=40)
    phone.expect(r"peer drag: \S+ at y ([0-9.]+), fraction (-?[0-9.]+)")
    phone.expect(r"peer drag picture: \d+ x \d+")
    app.expect(r"app: released, queued")
    phone.expect(r"received: (\S+\.jpg)", timeout=40)
    app.expect(r"app announces: Photo sent to iPhone", timeout=40)
    if not holding(os.path.join(b.folder, "phone"), original):
        raise Failure("the other phone's library does not hold the original")
    end(app, phone)


def end(*processes):
    for process in processes:
        process.stop()


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
