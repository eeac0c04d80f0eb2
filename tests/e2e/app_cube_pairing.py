#!/usr/bin/env python3
"""The application's cube pairing against a desktop, on two hosts with real Avahi: tavrin-cube-app (the
application's cube models over the phone's session, driven as the user and the cube view would) drops
the cube on the desktop side; tavrin-peer --cube (the desktop) receives it and hands it back; the
returned cube is saved into the phone's Photos and lands in the Photos tab; both sides then pair the link
with the code the cube session derived and connect; and the saved cube picture, sent from the
application through its photo sender, arrives in the desktop's Downloads byte for byte.
Then the application starts again on the same data folder with a pairing code, and a new desktop with
the same code: they pair by the code, and the cube picture saved before goes to the new desktop.

Usage: app_cube_pairing.py TAVRIN_CUBE_APP TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import hashlib
import os
import re
import signal
import sys

from cube_pairing import peer as cube_peer
from lab import Failure, main
from link_peers import CODE, peer_env, start_hosts

PREFIX = "tvappcube"
ARTWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Tavrin Cube.png")


def check_artwork(path, asset):
    with open(path, "rb") as file:
        received = hashlib.sha256(file.read()).digest()
    with open(ARTWORK, "rb") as file:
        if received != hashlib.sha256(file.read()).digest():
            raise Failure(f"{path} differs from the cube artwork saved as {asset}")


def end(*processes):
    for process in processes:
        process.popen.send_signal(signal.SIGTERM)
    for process in processes:
        code = process.popen.wait(timeout=15)
        if code != 0:
            raise Failure(f"{process.label} ended with {code}")


def scenario(lab):
    a, b = start_hosts(lab)
    lab.program = PEER
    desk = cube_peer(lab, b, "mac", "Studio desk")
    desk.expect(r"cube: waiting")

    app = a.program("app", [APP, "--data", os.path.join(a.folder, "data"), "--name", "Ana phone"], env=peer_env(a))
    app.expect(r"app: cube screen shown")
    app.expect(r"app: cube dropped on the desktop side", timeout=40)
    app.expect(r"app: cube on the desktop", timeout=40)
    # The link may connect before or after the cube has landed.
    handed_over = app.cursor
    desk.expect(r"cube: received")
    desk.expect(r"cube: handed back")
    app.expect(r"app: cube came back")
    asset = app.expect(r"app landed: (\S+) in Photos").group(1)
    app.expect(r"app announces: Tavrin Cube saved to Photos")
    app.expect(r"app: cube saved, pending no, cube screen closed")

    app.cursor = handed_over
    services = []
    for process in (app, desk):
        process.expect(r"status: connected", timeout=40)
        services.append(process.expect(r"paired: (tavrin-vask-[0-9a-f]{24})").group(1))
    if services[0] != services[1]:
        raise Failure(f"the two sides stored different pairings: {services}")

    app.expect(r"app: photo sent", timeout=40)
    name = desk.expect(r"received: (.+\.png)").group(1)
    check_artwork(os.path.join(b.folder, "data", "Downloads", name), asset)
    end(app, desk)

    # Paired by a code this time: the application on its data folder, a desktop on a fresh one.
    code_file = a.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    desk_code = b.write("code", CODE + "\n")
    os.chmod(desk_code, 0o600)
    desk_data = os.path.join(b.folder, "data-code")
    desk = b.program("mac-code", [PEER, "--role", "mac", "--data", desk_data, "--name", "Second desk",
                                  "--code-file", desk_code], env=peer_env(b))
    app = a.program("app-code", [APP, "--data", os.path.join(a.folder, "data"), "--name", "Ana phone",
                                 "--code-file", code_file], env=peer_env(a))
    service = app.expect(r"pairing stored: (tavrin-vask-[0-9a-f]{24})").group(1)
    desk.expect(rf"pairing stored: {service}")
    app.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    app.expect(r"app: photo sent", timeout=40)
    name = desk.expect(r"received: (.+\.png)").group(1)
    check_artwork(os.path.join(desk_data, "Downloads", name), asset)
    end(app, desk)
    for process in lab.processes:
        if any(re.search(r"\b[0-9a-f]{32}\b", line) for line in process.lines):
            raise Failure(f"{process.label} printed something like a pairing code")


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
