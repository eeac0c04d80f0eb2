#!/usr/bin/env python3
"""The pairing cube passed between two phones through their windows, on two hosts with real Avahi:
two tavrin-vask, never paired, each in a window on an X server of its own, show the pairing cube on
their first start. On Ana's phone the user drags the cube into the right edge: it parks there as an offer
to the only phone near it. On Ben's phone the cube comes in at the right edge; the user grips it and
pulls it in, and lets go: both phones pair with one another; then Ana holds a photo of her library,
drags it into the right edge toward Ben's phone and lets go, and its original lands in Ben's library.
Before Ben takes it, Ana twice holds her parked cube and drags it back past where a release withdraws
it: once her window loses the pointer to another program, which cuts the hold off, and once Ben pulls the
cube meanwhile, which takes it from her finger; neither withdraws her offer. Two more pairs of phones:
Ana's drags her parked cube back (withdrawn on both), and Ben's pushes the offered cube back out (declined
on both); the phone that did so is back on its cube screen, as it started. A last pair breaks off: Ana's
application is killed once Ben took her cube; Ben is told in an alert that stays until he answers it,
and his own cube comes back.

Usage: app_window_phone_cube.py TAVRIN_VASK TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import sys

from lab import SKIPPED, log, main, take_tools
from link_peers import start_hosts
from window import Display, application, end, hand_over_cube, picture, send_photo_to_phone

PREFIX = "tvphcube"
LOG = r"(?:local\.tavrin-vask(?:\.ios)?\.[A-Za-z]+: )?"
# The mid-size phone's window: the cube floats about its middle; the right edge takes it toward the
# other phone. A cube at the right edge reaches past it: the finger goes down on its part inside.
CUBE = (195, 425)
RIGHT_EDGE = (384, 430)
WIDTH = 390
# The one photo's tile at the Photos grid's newest end, and the right edge beside it.
TILE = (328, 627)
RIGHT_OF_TILE = (384, 611)


def on_cube(x, y):
    """A point of the window on the cube resting at the right edge with its centre at (x, y)."""
    return (min(x - 40, WIDTH - 15), y)


def phones(hosts, displays, run, ana_photos=()):
    """Ana's and Ben's phones, never paired (data folders of their own for each run), each in a window on
    its host's display, Ana's library holding copies of `ana_photos`: (ana, ben)."""
    apps = [application(host, display, APP, PHOTOS, added=added, paired=False, name=name, folder=f"data-{run}")
            for host, display, name, added in zip(hosts, displays, ("Ana phone", "Ben phone"), (ana_photos, ()))]
    for app, display in zip(apps, displays):
        app.expect(LOG + r"Pairing cube shown", timeout=60)
        display.find_window()
        app.expect(LOG + r"Pairing cube ready to be held", timeout=30)
    return apps


def offer(ana, ana_display, ben):
    """Ana drags her cube into the right edge until Ben's phone shows it: where it rests on either window."""
    hand_over_cube(ana_display, ana, CUBE, RIGHT_EDGE, "iPhone")
    # The parked cube's view was shown inside the release, before it was told.
    parked = ana.expect(LOG + r"Phone cube parked at (\d+), (\d+)", timeout=20)
    ben.expect(LOG + r"Phone cube shown receiving", timeout=40)
    shown = ben.expect(LOG + r"Phone cube revealed at (\d+), (\d+)", timeout=20)
    return (int(parked.group(1)), int(parked.group(2))), (int(shown.group(1)), int(shown.group(2)))


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    hosts = start_hosts(lab)
    displays = [Display(lab, host) for host in hosts]
    ana_display, ben_display = displays

    # Withdrawn: Ana drags her parked cube back out of the edge.
    ana, ben = phones(hosts, displays, 1)
    parked, _shown = offer(ana, ana_display, ben)
    start = on_cube(*parked)
    ana_display.drag(start, (start[0] - 140, start[1]), steps=12, hold=0.2)
    ana.expect(LOG + r"Phone cube view ended", timeout=20)
    # Her own withdrawal takes Ana back to where she started.
    ana.expect(LOG + r"Pairing cube shown", timeout=10)
    ana.expect(LOG + r"Pairing cube ready to be held", timeout=30)
    ben.expect(LOG + r"Phone cube view ended", timeout=40)
    end(ana, ben)

    # Taken: Ben grips the cube and pulls it well in; the phones pair with one another, and a photo goes
    # from Ana's phone to Ben's through the right edge.
    photo = os.path.join(hosts[0].folder, "beach.png")
    with open(photo, "wb") as file:
        file.write(picture(400, 300, lambda x, y: (x * 255 // 400, y * 255 // 300, 128)))
    ana, ben = phones(hosts, displays, 2, ana_photos=[photo])
    parked, shown = offer(ana, ana_display, ben)
    held = on_cube(*parked)
    past_withdrawal = (held[0] - 100, held[1])
    # Ana's hold of her parked cube, dragged back past where a release withdraws it, is cut off when
    # her window loses the pointer: the cube goes back to rest, and the offer stays.
    ana_display.focus()
    ana_display.press(held)
    ana_display.slide(held, past_withdrawal, steps=10)
    ana_display.focus_elsewhere()
    ana.expect(LOG + r"Phone cube hold cancelled", timeout=10)
    ana_display.release()
    # Held there again while Ben pulls the cube in: the pull takes it from her finger, and Ben's
    # release pairs the phones.
    ana_display.press(held)
    ana_display.slide(held, past_withdrawal, steps=10)
    start = on_cube(*shown)
    ben_display.drag(start, (start[0] - 140, start[1] + 10), steps=14, hold=0.2)
    ben.expect(LOG + r"Incoming cube release \(.*accepted by gesture: true.*", timeout=15)
    ana.expect(LOG + r"Phone pairing completed \(giving: true\)", timeout=60)
    ana_display.release()
    ben.expect(LOG + r"Phone pairing completed \(giving: false\)", timeout=60)
    ana.expect(LOG + r"Phone cube view ended", timeout=20)
    ben.expect(LOG + r"Phone cube view ended", timeout=20)
    send_photo_to_phone(ana, ana_display, TILE, RIGHT_OF_TILE, photo, os.path.join(hosts[1].folder, "data-2"))
    end(ana, ben)

    # Declined: Ben grips the offered cube and pushes it back out.
    ana, ben = phones(hosts, displays, 3)
    start = on_cube(*offer(ana, ana_display, ben)[1])
    ben_display.drag(start, (start[0] + 30, start[1]), steps=8, hold=0.2)
    ben.expect(LOG + r"Incoming cube release \(final dx: [0-9.]+.*accepted by gesture: false.*", timeout=15)
    ana.expect(LOG + r"Phone cube view ended", timeout=40)
    ben.expect(LOG + r"Phone cube view ended", timeout=20)
    # His own decline takes Ben back to where he started.
    ben.expect(LOG + r"Pairing cube shown", timeout=10)
    ben.expect(LOG + r"Pairing cube ready to be held", timeout=30)
    end(ana, ben)

    # Broken off: Ben takes Ana's cube and her application is killed before the phones have paired. The
    # failure stays on Ben's screen in an alert, and his pairing cube comes back to try again; a tap
    # answers the alert.
    ana, ben = phones(hosts, displays, 4)
    start = on_cube(*offer(ana, ana_display, ben)[1])
    ben_display.drag(start, (start[0] - 140, start[1] + 10), steps=14, hold=0.2)
    ben.expect(LOG + r"Incoming cube release \(.*accepted by gesture: true.*", timeout=15)
    ana.popen.kill()
    ana.popen.wait(timeout=15)
    ben.expect(LOG + r"Phone cube view ended", timeout=60)
    # The cube screen comes back in the same turn as the alert, and says so first.
    ben.expect(LOG + r"Pairing cube shown", timeout=10)
    ben.expect(LOG + r"Phone pairing failed: \S.*", timeout=10)
    ben_display.click((196, 150))
    ben.expect(LOG + r"Phone pairing failure answered", timeout=10)
    end(ben)


if __name__ == "__main__":
    APP, PHOTOS = take_tools(1)
    sys.exit(main(PREFIX, scenario, __doc__))
