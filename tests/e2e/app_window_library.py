#!/usr/bin/env python3
"""The Files tab follows the other programs that write the file library while the window runs:
tavrin-vask (the phone, in a window on an X server of its own) shows its Files tab, with a text file in
its Documents. tavrin-files registers a file from outside the data folder, and a file is copied into
Documents by hand, chunk by chunk: each shows in the grid as the newest file. Then the user presses "Choose File" (the tests' desktop portal answers with an archive outside
the data folder), which the window adds to the catalog: tavrin-files then lists all four files, none
lost to the window's own write.

Usage: app_window_library.py TAVRIN_VASK TAVRIN_PHOTOS TAVRIN_FILES TAVRIN_FAKE_PORTAL
Exit codes: 0 passed, 1 failed, 77 skipped (not root, no network namespaces, or no xdotool).
"""

import os
import shutil
import subprocess
import sys

from lab import SKIPPED, Failure, log, main, take_tools
from link_peers import start_hosts
from window import Display, application, desktop_portal, session_bus

PREFIX = "tvwlib"
LOG = r"(?:local\.tavrin-vask\.(?:App|Files): )?"
# The window of the mid-size phone, in points: the Files tab's place in the floating tab bar, and the
# Choose File button above it.
FILES_TAB = (196, 800)
CHOOSE_FILE = (196, 746)


def files_tool(data, *arguments):
    result = subprocess.run([FILES, "--data", data, *arguments], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise Failure(f"tavrin-files {' '.join(arguments)}: exit {result.returncode}: {result.stderr}")
    return result.stdout


def scenario(lab):
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, _ = start_hosts(lab)
    data = os.path.join(a.folder, "data")
    documents = os.path.join(data, "Documents")
    os.makedirs(documents, exist_ok=True)
    with open(os.path.join(documents, "notes.txt"), "w") as file:
        file.write("Call the plumber on Monday.\n")
    outside = os.path.join(a.folder, "outside")
    os.makedirs(outside)
    plan = os.path.join(outside, "plan.txt")
    with open(plan, "w") as file:
        file.write("Floor plan, second draft.\n" * 20)
    survey = os.path.join(outside, "survey.zip")
    with open(survey, "wb") as file:
        file.write(b"PK\x05\x06" + os.urandom(16 * 1024))

    bus = session_bus(lab, a)
    portal = desktop_portal(a, PORTAL, bus, survey)
    display = Display(lab, a)
    app = application(a, display, APP, PHOTOS, bus=bus)
    app.expect(LOG + r"status: disconnected", timeout=40)
    display.find_window()
    display.click(FILES_TAB)
    app.expect(LOG + r"newest file notes\.txt at .*", timeout=40)

    files_tool(data, "register", plan)
    app.expect(LOG + r"newest file plan\.txt at .*", timeout=20)

    # A copy made the slow way, as a shell's cp makes it.
    copied = os.path.join(documents, "copied.bin")
    with open(copied, "wb") as file:
        for _ in range(64):
            file.write(os.urandom(16 * 1024))
            file.flush()
    app.expect(LOG + r"newest file copied\.bin at .*", timeout=20)

    display.click(CHOOSE_FILE)
    portal.expect(r"call FileChooser\.OpenFile", timeout=20)
    app.expect(LOG + r"newest file survey\.zip at .*", timeout=30)
    listed = files_tool(data, "list")
    for name in ("notes.txt", "plan.txt", "copied.bin", "survey.zip"):
        if name not in listed:
            raise Failure(f"tavrin-files lists no {name}:\n{listed}")


if __name__ == "__main__":
    APP, PHOTOS, FILES, PORTAL = take_tools(3)
    sys.exit(main(PREFIX, scenario, __doc__))
