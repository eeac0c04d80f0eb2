#!/usr/bin/env python3
"""The application and a desktop peer on two hosts with real Avahi: tavrin-vask (the phone, on the X11
platform of the display the tests run under, as on a user's desktop) and tavrin-peer (the desktop) pair
through the same code file, reach connected and show each other's name, the one given with --name. A second start of the application on the same data folder hands its URL to the running
one and exits, saying which of its options the running one does not take; tavrin-peer does not run
on the application's data folder; without the discovery daemon the application logs the problem, and
that it cleared once the daemon is back; a notification setup URL handed that way, without the user having chosen to set up
notifications, is refused; the running one ends cleanly on SIGINT, and the desktop sees it go.

Usage: app_peer.py TAVRIN_VASK TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no X display).
"""

import os
import re
import signal
import sys

from lab import Failure, main, take_tools
from link_peers import CODE, code_never_printed, peer, peer_env, start_hosts
from window import keep_graphics_driver

PREFIX = "tvapp"
LOG = r"(?:local\.tavrin-vask\.App: )?"
NO_DAEMON = "The discovery service (avahi-daemon) isn’t running, so the other device can’t be found. Start it to connect."


def application(lab, host, label, *arguments):
    data = os.path.join(host.folder, "data")
    runtime = os.path.join(host.folder, "run-user")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    # X11 takes options of its own from the command line (-name among them), so the application must
    # read its own first.
    env = keep_graphics_driver(dict(peer_env(host), QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime))
    return host.program(label, [lab.program, "--data", data, *arguments], env=env)


def scenario(lab):
    a, b = start_hosts(lab)
    code_file = a.write("code", CODE + "\n")
    os.chmod(code_file, 0o600)
    app = application(lab, a, "app", "--name", "Ana phone", "--code-file", code_file)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")

    app.expect(LOG + r"pairing stored: tavrin-vask-[0-9a-f]{24}")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    desk.expect(r"peer: Ana phone")

    lab.program = APP
    second = application(lab, a, "app-2", "tavrin-vask://settings", "--name", "Other", "--code-file", code_file)
    if second.finish() != 0:
        raise Failure("a second start on the same data folder did not hand over and exit")
    app.expect(LOG + r"opened tavrin-vask://settings")
    if "tavrin-vask: the running one does not take --name, --code-file; quit it and start again to use them" \
            not in second.lines:
        raise Failure(f"a second start did not say what it could not hand over: {second.lines}")

    # The headless peer takes the same folder lock: it does not run beside the application.
    lab.program = PEER
    intruder = a.program("peer-on-app", [PEER, "--role", "phone", "--data", os.path.join(a.folder, "data")],
                         env=peer_env(a))
    if intruder.finish() != 1 or not any("runs on the data folder" in line for line in intruder.lines):
        raise Failure(f"tavrin-peer ran on the application's data folder: {intruder.lines}")

    # Without the discovery daemon the application's log says so, and again once it is back.
    a.stop_avahi()
    app.expect(LOG + r"problem: " + re.escape(NO_DAEMON), timeout=30)
    a.start_avahi()
    app.expect(LOG + r"problem cleared: " + re.escape(NO_DAEMON), timeout=30)
    lab.program = APP

    # Any page or program can open a setup URL: unasked, it never reaches the desktop.
    third = application(lab, a, "app-3", "tavrin-vask://notifications#cmVnaXN0cmF0aW9u")
    if third.finish() != 0:
        raise Failure("a start with a setup URL did not hand over and exit")
    app.expect(LOG + r"opened tavrin-vask://notifications")
    app.expect(r"(?:Tavrin\.Notifications: )?Ignored a notification setup the user did not start here")

    app.popen.send_signal(signal.SIGINT)
    code = app.popen.wait(timeout=15)
    if code != 0:
        raise Failure(f"the application ended with {code} on SIGINT")
    desk.expect(r"status: disconnected", timeout=20)

    code_never_printed(lab)


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        print("skipped: no X display (run under xvfb-run)")
        sys.exit(77)
    APP, PEER = take_tools(1)
    sys.exit(main(PREFIX, scenario, __doc__))
