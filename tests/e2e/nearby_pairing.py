#!/usr/bin/env python3
"""Phone-to-phone discovery and cube offers between two tavrin-peer processes on two hosts with real
Avahi: each unpaired phone lists the other as nearby, a parked cube is offered to the only phone near
it, the other phone sees the offer, and when the cube is taken back it is told so.

Usage: nearby_pairing.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import sys

from lab import main
from link_peers import peer_env, start_hosts, stop

PREFIX = "tvnear"


def phone(lab, host, name):
    return host.program(
        f"phone-{host.letter}",
        [lab.program, "--role", "phone", "--data", os.path.join(host.folder, "data"), "--name", name, "--nearby"],
        env=peer_env(host),
    )


def scenario(lab):
    a, b = start_hosts(lab)
    ana = phone(lab, a, "Ana phone")
    ben = phone(lab, b, "Ben phone")
    ana.expect(r"looking for nearby phones")
    ana.expect(r"nearby phones: Ben phone$", timeout=40)
    ben.expect(r"nearby phones: Ana phone$", timeout=40)

    ana.send("park")
    ana.expect(r"cube parked")
    ana.expect(r"cube offered to Ben phone")
    ben.expect(r"offer from Ana phone", timeout=40)

    ana.send("withdraw")
    ana.expect(r"cube departed: withdrawn \(ours\)")
    ben.expect(r"cube departed: withdrawn \(theirs\)", timeout=40)
    ben.expect(r"pairing issue: Other iPhone took back cube\.")

    # A second cube, sent back by the phone it was offered to.
    ana.send("park")
    ana.expect(r"cube offered to Ben phone")
    ben.expect(r"offer from Ana phone", timeout=40)
    ben.send("decline")
    ben.expect(r"cube departed: declined \(theirs\)")

    for process in (ana, ben):
        stop(process)


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
