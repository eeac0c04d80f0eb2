#!/usr/bin/env python3
"""The application's cube pairing against a desktop, on two hosts with real Avahi: tavrin-cube-app (the
application's cube models over the phone's session, driven as the user and the cube view would) drops
the cube on the desktop side; tavrin-peer --cube (the desktop) receives it and hands it back; the
returned cube is saved into the phone's Photos and lands in the Photos tab; both sides then pair the link
with the code the cube session derived and connect; and the saved cube picture, sent from the
application through its photo sender, arrives in the desktop's Downloads byte for byte.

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
from link_peers import peer_env, start_hosts

PREFIX = "tvappcube"
ARTWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "Tavrin Cube.png")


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
    with open(os.path.join(b.folder, "data", "Downloads", name), "rb") as file:
        received = hashlib.sha256(file.read()).digest()
    with open(ARTWORK, "rb") as file:
        if received != hashlib.sha256(file.read()).digest():
            raise Failure(f"the desk's {name} differs from the cube artwork saved as {asset}")

    for process in (app, desk):
        process.popen.send_signal(signal.SIGTERM)
    for process in (app, desk):
        code = process.popen.wait(timeout=15)
        if code != 0:
            raise Failure(f"{process.label} ended with {code}")
    for process in lab.processes:
        if any(re.search(r"\b[0-9a-f]{32}\b", line) for line in process.lines):
            raise Failure(f"{process.label} printed something like a pairing code")


if __name__ == "__main__":
    APP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    PEER = os.path.abspath(sys.argv.pop(2)) if len(sys.argv) == 3 else ""
    sys.exit(main(PREFIX, scenario, __doc__))
