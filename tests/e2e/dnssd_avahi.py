#!/usr/bin/env python3
"""Discovery over real Avahi between two hosts.

Each host is a network namespace with its own D-Bus system bus (a socket in a test folder), its own
avahi-daemon and a private /run; a veth pair joins the two. A service registered on host A is browsed,
resolved and dialled from host B; a second registration of the same name fails with a name conflict
while the first keeps working; A's TXT update, the return of its service after A's daemon restarts, and
its withdrawal reach B; a daemon stopped with SIGSTOP holds up neither program, and one stopped past
D-Bus's time limit leaves no stray line and gets what was asked meanwhile. B's browser starts before B's bus and daemon exist and carries on after they
restart.

Usage: dnssd_avahi.py PROBE   (PROBE: the tavrin-dnssd-probe program)
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import re
import sys
import time

from lab import Failure, log, main, wait_until

SERVICE_TYPE = "_tavrin-e2e._tcp"
SERVICE_NAME = "tavrin-e2e-service"
PREFIX = "tvdnssd"
DBUS_TIME_LIMIT = 25
NAME_CONFLICT = "-65548"
SERVICE_NOT_RUNNING = "-65563"


def probe(lab, host, label, mode):
    return host.program(label, [lab.program, mode, SERVICE_NAME, SERVICE_TYPE])


def scenario(lab):
    a, b = lab.hosts
    lab.create_network()
    log("namespaces and veth pair ready")

    seeker = probe(lab, b, "browse-b", "browse")
    seeker.expect(rf"state waiting {SERVICE_NOT_RUNNING}")

    a.start_bus()
    b.start_bus()
    # The seeker's client gets onto the new bus by itself and then waits there for the daemon.
    wait_until("the seeker on B's bus", lambda: b.bus_clients() >= 2)
    log("seeker connected to B's bus")
    a.start_avahi()
    b.start_avahi()

    advertiser = probe(lab, a, "advertise-a", "advertise")
    port = advertiser.expect(r"listening (\d+)").group(1)
    advertiser.expect(r"registered")

    seeker.expect(r"state ready")
    seeker.expect(rf"seen {SERVICE_NAME} step=1 on {b.interface}")
    addresses = seeker.expect(rf"resolved {port} (\S+)").group(1).split(",")
    if "10.231.0.1" not in addresses:
        raise Failure(f"A's address is not among {addresses}")
    for address in addresses:
        # A link-local IPv6 address only connects with its interface scope.
        seeker.expect(rf"connected {re.escape(address)}")
    # The daemon's answer to the registration reaches the main thread from its own thread, so the
    # accepted connections may be printed before "registered".
    if "accepted" not in advertiser.lines[: advertiser.cursor]:
        advertiser.expect(r"accepted")

    # On the same host the daemon refuses the name at once. (Across hosts, Avahi's probing does not reliably
    # see a name that the prober's own cache already holds, so that case would make a flaky test.)
    rival = probe(lab, a, "rival-a", "advertise")
    rival.expect(rf"failed {NAME_CONFLICT}")
    if rival.finish() != 0:
        raise Failure("the rival probe failed")

    advertiser.send("txt step=2")
    seeker.expect(rf"seen {SERVICE_NAME} step=2 on {b.interface}")

    # A daemon that stops answering holds up neither program's main thread; what was asked meanwhile is
    # done once it goes on.
    a.pause_avahi(True)
    advertiser.send("txt step=3")
    advertiser.send("echo still answering")
    advertiser.expect(r"echo still answering", timeout=2)
    a.pause_avahi(False)
    seeker.expect(rf"seen {SERVICE_NAME} step=3 on {b.interface}")

    # One that stays stopped past D-Bus's time limit (25 s) fails the call made meanwhile; its answer,
    # when it goes on, comes to no one and prints nothing, and the call is made again.
    a.pause_avahi(True)
    advertiser.send("txt step=4")
    time.sleep(DBUS_TIME_LIMIT + 3)
    a.pause_avahi(False)
    seeker.expect(rf"seen {SERVICE_NAME} step=4 on {b.interface}", timeout=30)
    advertiser.send("echo after the pause")
    advertiser.expect(r"echo after the pause")
    stray = [line for line in advertiser.lines if line.startswith("WARNING")]
    if stray:
        raise Failure(f"the advertiser printed {stray}")

    # A daemon that restarts gets the service again, with its current TXT record.
    a.stop_avahi()
    seeker.expect(rf"gone {SERVICE_NAME}")
    a.start_avahi()
    seeker.expect(rf"seen {SERVICE_NAME} step=4 on {b.interface}")

    # When B's bus goes away, the seeker's client is lost; a new one is made once the bus is back.
    b.stop_avahi()
    seeker.expect(rf"gone {SERVICE_NAME}")
    seeker.expect(rf"state waiting {SERVICE_NOT_RUNNING}")
    b.stop_bus()
    b.start_bus()
    b.start_avahi()
    seeker.expect(r"state ready")
    seeker.expect(rf"seen {SERVICE_NAME} step=4 on {b.interface}")

    advertiser.send("withdraw")
    seeker.expect(rf"gone {SERVICE_NAME}")

    for process in (advertiser, seeker):
        if process.finish() != 0:
            raise Failure(f"{process.label} ended with an error")
    # The restart is no event of the registration: it was established once and never failed.
    events = [line for line in advertiser.lines if line == "registered" or line.startswith("failed")]
    if events != ["registered"]:
        raise Failure(f"the registration reported {events}")


if __name__ == "__main__":
    sys.exit(main(PREFIX, scenario, __doc__))
