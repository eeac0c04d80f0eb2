#!/usr/bin/env python3
"""A program that took the phone's file list and then stopped (as under Ctrl-Z) holds nothing up for
long: a file sent meanwhile is refused within seconds, the phone saying why and the desk that it was not
saved; tavrin-files says why it cannot list; the phone ends when told while the other program still
holds the list; and once that program is gone, the same file is received.

Usage: link_catalog_lock.py TAVRIN_PEER TAVRIN_FILES
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import os
import re
import signal
import subprocess
import sys

from lab import Failure, main, take_tools
from link_peers import peer, start_hosts, stop

PREFIX = "tvcatlock"
IN_USE = "another program is using the file list of this data folder"
# Takes the lock on the file named by its argument, says so, and stops itself.
HOLDER = (
    "import fcntl, os, signal, sys\n"
    "lock = open(sys.argv[1], 'a')\n"
    "fcntl.flock(lock, fcntl.LOCK_EX)\n"
    "print('locked', flush=True)\n"
    "os.kill(os.getpid(), signal.SIGSTOP)\n"
)


def hold_stopped(lock_file):
    # In a session of its own, so that nothing sent to this test's process group (which holds every test
    # that CTest runs beside it) reaches the stopped program.
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, lock_file], stdout=subprocess.PIPE, text=True,
                              start_new_session=True)
    if holder.stdout.readline().strip() != "locked":
        raise Failure("the other program could not take the lock")
    _, status = os.waitpid(holder.pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        raise Failure("the other program did not stop")
    return holder


def lock_state(holder, lock_file):
    """Whether the other program still stands stopped and holds the lock file that is there now."""
    if holder.poll() is not None:
        return f"the other program ended with {holder.returncode}"
    with open(f"/proc/{holder.pid}/stat") as stat:
        state = stat.read().rsplit(")", 1)[1].split()[0]
    held = [os.stat(os.path.join(f"/proc/{holder.pid}/fd", fd)).st_ino for fd in os.listdir(f"/proc/{holder.pid}/fd")]
    there = os.stat(lock_file).st_ino if os.path.exists(lock_file) else None
    return f"the other program is in state {state}, the lock file there is {'held' if there in held else 'another'}"


def scenario(lab):
    a, b = start_hosts(lab)
    phone = peer(lab, a, "phone", "Ana phone")
    desk = peer(lab, b, "mac", "Studio desk")
    phone.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)

    phone_data = os.path.join(a.folder, "data")
    support = os.path.join(phone_data, "Library", "Application Support")
    os.makedirs(support, exist_ok=True)
    lock_file = os.path.join(support, "TavrinFileReferences.lock")
    holder = hold_stopped(lock_file)
    try:
        notes = b.write("notes.txt", "kept by the desk\n")
        desk.send(f"send {notes}")
        phone.expect(r"reception failed: the file could not be saved: " + re.escape(IN_USE), timeout=30)
        desk.expect(r"send failed: notes\.txt: The receiving device couldn’t save the file\.")
        if not os.path.exists(notes):
            raise Failure("the desk lost the file it sent")

        listed = subprocess.run([FILES, "--data", phone_data, "list"], capture_output=True, text=True,
                                timeout=30)
        if listed.returncode != 1 or not re.fullmatch(
                rf"tavrin-files: {re.escape(IN_USE)} \(.*\); try again when it has finished\n", listed.stderr):
            raise Failure(f"tavrin-files said {listed.stderr!r} and ended with {listed.returncode}; "
                          f"{lock_state(holder, lock_file)}; it listed {listed.stdout!r}")

        # Told to end while a reception waits for the list, the phone ends.
        desk.send(f"send {notes}")
        phone.expect(r"receiving")
        stop(phone)
        if holder.poll() is not None:
            raise Failure("the other program ended before the phone")
    finally:
        holder.kill()
        holder.wait()

    phone = peer(lab, a, "phone", "Ana phone", run=2)
    phone.expect(r"status: connected", timeout=40)
    desk.send(f"send {notes}")
    phone.expect(r"received: notes\.txt")
    desk.expect(r"sent: notes\.txt .*")
    with open(os.path.join(phone_data, "Documents", "notes.txt")) as file:
        if file.read() != "kept by the desk\n":
            raise Failure("the received file differs from the sent one")
    for process in (phone, desk):
        stop(process)


if __name__ == "__main__":
    _, FILES = take_tools(1)
    sys.exit(main(PREFIX, scenario, __doc__))
