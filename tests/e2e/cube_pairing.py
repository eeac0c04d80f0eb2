#!/usr/bin/env python3
"""Pairing from scratch by handing the cube over, between two tavrin-peer processes on two hosts with
real Avahi: the unpaired phone finds the unpaired desk as a cube target, hands the cube over and gets it
back; both then store the same pairing and their link connects with the file protocol.

Usage: cube_pairing.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import re
import sys

from lab import Failure, main
from link_peers import peer_env, start_hosts, stop

PREFIX = "tvcube"


def peer(lab, host, role, name):
    data = os.path.join(host.folder, "data")
    if role == "mac":
        # The desktop program is not the phone's release build: it offers file versions up to 11.
        os.makedirs(os.path.join(data, "Library"), exist_ok=True)
        with open(os.path.join(data, "Library", "Bundle.json"), "w") as file:
            file.write('{"identifier": "local.tavrin.desktop"}\n')
    return host.program(
        f"{role}-{host.letter}",
        [lab.program, "--role", role, "--data", data, "--name", name, "--cube"],
        env=peer_env(host),
    )


def scenario(lab):
    a, b = start_hosts(lab)

    desk = peer(lab, b, "mac", "Studio desk")
    desk.expect(r"cube: waiting")
    phone = peer(lab, a, "phone", "Ana phone")
    phone.expect(r"cube: offered")

    phone.expect(r"cube: on the desktop", timeout=40)
    desk.expect(r"cube: received")
    desk.expect(r"cube: handed back")

    services = []
    for process in (phone, desk):
        process.expect(r"status: connected", timeout=40)
        process.expect(r"protocol: tavrin-vask-file-v11")
        services.append(process.expect(r"paired: (tavrin-vask-[0-9a-f]{24})").group(1))
    if services[0] != services[1]:
        raise Failure(f"the two sides stored different pairings: {services}")
    # Each side logs its own key's fingerprint in the form the other logs it, so a person can compare them.
    fingerprint = r"((?:[0-9a-f]{2}:){7}[0-9a-f]{2})"
    for process, other in ((phone, desk), (desk, phone)):
        seen = [re.search(rf"Cube pairing begins with peer key {fingerprint}", line) for line in other.lines]
        own = [re.search(rf"Cube pairing key of this device {fingerprint}", line) for line in process.lines]
        seen = [match.group(1) for match in seen if match]
        own = [match.group(1) for match in own if match]
        if not own or own != seen:
            raise Failure(f"{process.label} logged its key as {own}, the other saw {seen}")
    phone.expect(r"cube: back")
    phone.expect(r"peer: Studio desk")
    desk.expect(r"peer: Ana phone")

    for process in (phone, desk):
        stop(process)
    for process in lab.processes:
        if any(re.search(r"\b[0-9a-f]{32}\b", line) for line in process.lines):
            raise Failure(f"{process.label} printed something like a pairing code")


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
