#!/usr/bin/env python3
"""Two phones paired by the same code file, on two hosts with real Avahi: the one started with --listen
listens, the other finds and dials it; both reach connected and print each other's name, and a file
goes from the dialling phone into the listening phone's file library. Restarted without the code, they
connect again from what their data folders keep; the time to connect is printed.

Usage: phone_peers.py TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import sys
import time

from lab import Failure, log, main
from link_peers import CODE, peer_env, start_hosts, stop

PREFIX = "tvphones"


def phone(lab, host, name, listen, run=1):
    data = os.path.join(host.folder, "data")
    command = [lab.program, "--role", "phone", "--phone-peer", "--data", data, "--name", name]
    if run == 1:
        code_file = host.write("code", CODE + "\n")
        os.chmod(code_file, 0o600)
        command += ["--code-file", code_file] + (["--listen"] if listen else [])
    return host.program(f"phone-{host.letter}-{run}", command, env=peer_env(host))


def connect(listener, dialler):
    started = time.monotonic()
    for process, other in ((listener, "Bo phone"), (dialler, "Ana phone")):
        process.expect(r"status: connected", timeout=40)
        # A restarted phone knows the name from before, and prints it before it connects.
        if f"peer: {other}" not in process.lines:
            process.expect(rf"peer: {other}")
    log(f"connected after {time.monotonic() - started:.2f} s")


def scenario(lab):
    a, b = start_hosts(lab)

    listener = phone(lab, a, "Ana phone", listen=True)
    listener.expect(r"phone peer: this phone listens")
    dialler = phone(lab, b, "Bo phone", listen=False)
    dialler.expect(r"phone peer: this phone dials \(the other runs with --listen\)")
    connect(listener, dialler)

    notes = os.path.join(b.folder, "notes.txt")
    with open(notes, "w") as file:
        file.write("from one phone to the other\n")
    dialler.send(f"send {notes}")
    listener.expect(r"received: notes\.txt")
    dialler.expect(r"sent: notes\.txt \(28 bytes, confirmed after \d+\.\d\d s\)")
    with open(os.path.join(a.folder, "data", "Documents", "notes.txt")) as file:
        if file.read() != "from one phone to the other\n":
            raise Failure("the received file differs from the sent one")

    # Both restart from their data folders alone: who listens stayed with the pairing.
    for process in (listener, dialler):
        stop(process)
    listener = phone(lab, a, "Ana phone", listen=True, run=2)
    dialler = phone(lab, b, "Bo phone", listen=False, run=2)
    connect(listener, dialler)
    for process in (listener, dialler):
        stop(process)


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
