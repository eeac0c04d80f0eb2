#!/usr/bin/env python3
"""Phone-to-phone discovery, cube offers and pairing between two tavrin-peer processes on two hosts with
real Avahi: each unpaired phone lists the other as nearby, a parked cube is offered to the only phone
near it, the other phone sees the offer, and when the cube is taken back it is told so; a cube sent
back departs on both; a cube taken is pulled over the offer's listener and the phones pair, confirmed
on both, and a file goes over the phone-peer link they now share. Two new phones, one of whose
listeners let nothing in, pair by the reverse route: the giving phone dials the taking one back.

Usage: nearby_pairing.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import sys

from lab import Failure, main
from link_peers import peer_env, start_hosts, stop

PREFIX = "tvnear"


def phone(lab, host, name, run=1, extra=()):
    data = os.path.join(host.folder, "data" if run == 1 else f"data-{run}")
    return host.program(
        f"phone-{host.letter}" if run == 1 else f"phone-{host.letter}-{run}",
        [lab.program, "--role", "phone", "--data", data, "--name", name, "--nearby", *extra],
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
    ana.expect(r"cube departed: declined \(ours\)", timeout=20)

    # A third cube, taken: Ben pulls it in over Ana's offer listener and the two links pair.
    ana.send("park")
    ana.expect(r"cube offered to Ben phone")
    ben.expect(r"offer from Ana phone", timeout=40)
    ben.send("accept")
    ben.expect(r"cube accepted")
    ana.expect(r"cube pulled: 1\.00", timeout=20)
    # The links connect first, then the confirmation frames complete the pairing on both.
    for process in (ana, ben):
        process.expect(r"status: connected", timeout=40)
    ana.expect(r"cube pairing completed \(given, confirmed: yes\)", timeout=40)
    ben.expect(r"cube pairing completed \(taken, confirmed: yes\)", timeout=40)

    notes = os.path.join(b.folder, "notes.txt")
    with open(notes, "w") as file:
        file.write("handed over with the cube\n")
    ben.send(f"send {notes}")
    ana.expect(r"received: notes\.txt", timeout=40)
    with open(os.path.join(a.folder, "data", "Documents", "notes.txt")) as file:
        if file.read() != "handed over with the cube\n":
            raise Failure("the received file differs from the sent one")

    for process in (ana, ben):
        stop(process)

    # Two unpaired phones again, and Ana's listeners let nothing in: Ben's pull over her offer's routes
    # fails, so he asks to be dialled back and becomes the link's listener himself.
    ana = phone(lab, a, "Ana phone", run=2, extra=["--closed-listeners"])
    ben = phone(lab, b, "Ben phone", run=2)
    ana.expect(r"nearby phones: Ben phone$", timeout=40)
    ana.send("park")
    ana.expect(r"cube offered to Ben phone")
    ben.expect(r"offer from Ana phone", timeout=40)
    ben.send("accept")
    ben.expect(r".*: Falling back to reverse control TCP for the cube pull", timeout=20)
    ana.expect(r".*: Authenticated incoming cube pull on the source \(reverse: true\)", timeout=20)
    for process in (ana, ben):
        process.expect(r"status: connected", timeout=40)
    ana.expect(r"cube pairing completed \(given, confirmed: yes\)", timeout=40)
    ben.expect(r"cube pairing completed \(taken, confirmed: yes\)", timeout=40)
    for process in (ana, ben):
        stop(process)


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
