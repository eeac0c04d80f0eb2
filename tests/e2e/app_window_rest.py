#!/usr/bin/env python3
"""The application's real window draws nothing at rest, counted from its own render loop
(QSG_RENDER_TIMING=1 prints a line per frame drawn). tavrin-vask, never paired, shows the floating pairing
cube on its first start, and the window draws while it floats; once the user closes it with the badge's
"x" the window settles and draws no frame for a while. Started again paired with tavrin-peer (the desktop)
on another host with real Avahi, it receives a photo and then a file from the desktop: once each landed,
the window settles again and draws nothing, on the Photos tab and on the Files tab it switched to.

Usage: app_window_rest.py TAVRIN_VASK TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys

from lab import SKIPPED, Failure, log, main, take_tools
from link_peers import code_never_printed, peer, start_hosts
from render_meter import measure, render_timing, settle
from window import Display, application, end, picture

PREFIX = "tvrest"
LOG = r"(?:local\.tavrin-vask(?:\.ios)?\.[A-Za-z]+: )?"
# The badge in the mid-size phone's header: while the pairing cube shows, its "x" closes it.
BADGE = (355, 89)
# How long a window left alone must stay quiet; how long it may take to settle first (lights fading,
# cards landing).
QUIET = 3.0
SETTLING = 15.0


def expect_rest(app, what):
    """Fails unless the window settles within SETTLING seconds and then draws nothing for QUIET seconds."""
    if not settle(app, quiet=1.0, limit=SETTLING):
        raise Failure(f"the window kept drawing {what}: {measure(app, 1.0).frames} frames in 1 s")
    rest = measure(app, QUIET)
    log(f"{what}: {rest.frames} frames, {rest.cpu_percent:.1f} % of a core over {QUIET:.0f} s")
    if rest.frames:
        raise Failure(f"the window drew {rest.frames} frames in {QUIET:.0f} s at rest {what}")


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    display = Display(lab, a)
    timing = render_timing({})

    app = application(a, display, APP, PHOTOS, paired=False, env=timing)
    app.expect(LOG + r"Pairing cube ready to be held", timeout=60)
    display.find_window()
    # The meter sees frames: the floating cube draws them.
    floating = measure(app, 1.0)
    if floating.frames == 0:
        raise Failure("no frame counted while the pairing cube floats: the render loop's lines are not read")
    display.click(BADGE)
    expect_rest(app, "after the pairing cube was closed")
    end(app)

    photo = os.path.join(b.folder, "harbour.png")
    with open(photo, "wb") as file:
        file.write(picture(200, 150, lambda x, y: (40, 160, 220)))
    note = os.path.join(b.folder, "notes.txt")
    with open(note, "w") as file:
        file.write("from the desk\n")
    app = application(a, display, APP, PHOTOS, env=timing)
    lab.program = PEER
    desk = peer(lab, b, "mac", "Studio desk")
    app.expect(LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()

    desk.send(f"send {photo}")
    app.expect(LOG + r"landed 1 photos", timeout=40)
    expect_rest(app, "after a photo landed")
    desk.send(f"send {note}")
    app.expect(LOG + r"landing file notes\.txt into .*", timeout=40)
    expect_rest(app, "after a file landed")
    end(app, desk)
    code_never_printed(lab)


if __name__ == "__main__":
    APP, PEER, PHOTOS = take_tools(2)
    sys.exit(main(PREFIX, scenario, __doc__))
