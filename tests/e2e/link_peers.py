#!/usr/bin/env python3
"""Two tavrin-peer processes, one per role, on two hosts with real Avahi: they find each other by the
pairing's service, authenticate with the shared code, reach connected and print each other's display name.
Both then stop cleanly on SIGTERM.

Usage: link_peers.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import signal
import sys

from lab import Failure, log, main

PREFIX = "tvlink"
CODE = "0f1e2d3c4b5a69788796a5b4c3d2e1f0"


def peer(lab, host, role, name):
    data = os.path.join(host.folder, "data")
    # The code goes through a private file, never the command line.
    code_file = host.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    return host.program(
        f"{role}-{host.letter}",
        [lab.program, "--role", role, "--data", data, "--name", name, "--code-file", code_file],
        env={
            "TAVRIN_DNSSD_BACKEND": "avahi",
            "XDG_DATA_HOME": host.folder,
            # Sanitizer reports go to files of the host, which a failing run prints.
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + f":log_path={host.folder}/sanitizer",
        },
    )


def scenario(lab):
    a, b = lab.hosts
    lab.create_network()
    for host in lab.hosts:
        host.start_bus()
        host.start_avahi()
    log("hosts ready")

    phone = peer(lab, a, "phone", "Ana phone")
    desk = peer(lab, b, "mac", "Studio desk")
    for process in (phone, desk):
        process.expect(r"pairing stored: tavrin-vask-[0-9a-f]{24}")

    phone.expect(r"status: connected", timeout=40)
    phone.expect(r"peer: Studio desk")
    desk.expect(r"status: connected", timeout=40)
    desk.expect(r"peer: Ana phone")
    for process in (phone, desk):
        if any(CODE in line for line in process.lines):
            raise Failure(f"{process.label} printed the pairing code")

    for process in (phone, desk):
        process.popen.send_signal(signal.SIGTERM)
        process.expect(r"stopped")
        code = process.popen.wait(timeout=10)
        while process.read(0.5):
            pass
        if code != 0:
            raise Failure(f"{process.label} ended with {code}")


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
