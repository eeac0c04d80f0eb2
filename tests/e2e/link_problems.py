#!/usr/bin/env python3
"""What keeps two tavrin-peer processes from connecting is said once, in words a person acts on, and
again when it clears: a desk whose code differs from the phone's hears that the codes do not match; with
the bus up and avahi-daemon stopped, it hears that the discovery service is not running, and that this
cleared once the daemon is back.

Usage: link_problems.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import re
import sys

from lab import Failure, main
from link_peers import CODE, peer_env, start_hosts, stop

PREFIX = "tvproblem"
OTHER_CODE = "ffeeddccbbaa99887766554433221100"
MISMATCH = "The other device was found, but its pairing code doesn’t match this one. Give both devices the same code."
NO_DAEMON = "The discovery service (avahi-daemon) isn’t running, so the other device can’t be found. Start it to connect."


def peer(lab, host, role, code):
    code_file = host.write("code", code + "\n")
    os.chmod(code_file, 0o600)
    command = [lab.program, "--role", role, "--data", os.path.join(host.folder, "data"), "--code-file", code_file]
    return host.program(f"{role}-{host.letter}", command, env=peer_env(host))


def scenario(lab):
    a, b = start_hosts(lab)
    phone = peer(lab, a, "phone", CODE)
    desk = peer(lab, b, "mac", OTHER_CODE)
    desk.expect("problem: " + re.escape(MISMATCH), timeout=30)

    b.stop_avahi()
    desk.expect("problem: " + re.escape(NO_DAEMON))
    b.start_avahi()
    desk.expect("problem cleared: " + re.escape(NO_DAEMON), timeout=30)
    desk.expect("problem: " + re.escape(MISMATCH), timeout=30)

    for process in (phone, desk):
        stop(process)
    if any(line.startswith("problem") for line in phone.lines):
        raise Failure("the listening phone reported a problem it cannot know")
    for line in (f"problem: {NO_DAEMON}", f"problem cleared: {NO_DAEMON}"):
        if desk.lines.count(line) != 1:
            raise Failure(f"{line!r} was said {desk.lines.count(line)} times")


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
