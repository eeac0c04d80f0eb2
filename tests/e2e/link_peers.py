#!/usr/bin/env python3
"""Two tavrin-peer processes, one per role, on two hosts with real Avahi: they find each other by the
pairing's service, authenticate with the shared code, reach connected and print each other's display name,
and a file sent from the phone arrives on the desk byte for byte, and a drag streamed by the desk shows on
the phone with its picture, release and end; a photo from the desk is refused by a phone whose user
refused adding to its library, with the commands that allow it, and kept in the library once they ran.
Then the desk goes away and the phone forgets the pairing; the phone is restarted with its pending
unpairing, and when the desk comes back it forgets the pairing too and the phone's request is done.
Every run stops cleanly on SIGTERM.

Usage: link_peers.py TAVRIN_PEER TAVRIN_PHOTOS
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import hashlib
import os
import re
import signal
import subprocess
import sys
import time

from lab import Failure, log, main, take_tools

PREFIX = "tvlink"
CODE = "0f1e2d3c4b5a69788796a5b4c3d2e1f0"


def peer(lab, host, role, name, run=1):
    """Run 1 stores the pairing code first; later runs start from what the data folder keeps."""
    data = os.path.join(host.folder, "data")
    command = [lab.program, "--role", role, "--data", data, "--name", name]
    if run == 1:
        # The code goes through a private file, never the command line.
        code_file = host.write("code", CODE + "\n")
        os.chmod(code_file, 0o600)
        command += ["--code-file", code_file]
    return host.program(f"{role}-{host.letter}-{run}", command, env=peer_env(host))


def start_hosts(lab):
    """Both hosts on their network, each with its own bus and Avahi."""
    lab.create_network()
    for host in lab.hosts:
        host.start_bus()
        host.start_avahi()
    log("hosts ready")
    return lab.hosts


def code_never_printed(lab):
    """Fails when any program of the lab printed the pairing code."""
    for process in lab.processes:
        if any(CODE in line for line in process.lines):
            raise Failure(f"{process.label} printed the pairing code")


def peer_env(host):
    """The environment of every tavrin-peer on a host: real Avahi, the host's own folders."""
    return {
        "TAVRIN_DNSSD_BACKEND": "avahi",
        "XDG_DATA_HOME": host.folder,
        # Sanitizer reports go to files of the host, which a failing run prints.
        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + f":log_path={host.folder}/sanitizer",
    }


def scenario(lab):
    a, b = start_hosts(lab)
    # The phone's user has refused adding photos, before its first start.
    phone_data = os.path.join(a.folder, "data")
    subprocess.run([PHOTOS, "--data", phone_data, "access", "add-only", "denied"], check=True,
                   capture_output=True, timeout=20)

    phone = peer(lab, a, "phone", "Ana phone")
    desk = peer(lab, b, "mac", "Studio desk")
    for process in (phone, desk):
        service = process.expect(r"pairing stored: (tavrin-vask-[0-9a-f]{24})").group(1)

    phone.expect(r"status: connected", timeout=40)
    phone.expect(r"peer: Studio desk")
    desk.expect(r"status: connected", timeout=40)
    desk.expect(r"peer: Ana phone")

    # A batch from the phone lands in the desk's Downloads, byte for byte, under safe names: a path with
    # spaces, quoted, and an empty file; a missing file is left out with the reason.
    payload = os.urandom(300_000)
    sent = os.path.join(a.folder, "holiday photo.bin")
    with open(sent, "wb") as file:
        file.write(payload)
    empty = os.path.join(a.folder, "empty.txt")
    open(empty, "w").close()
    missing = os.path.join(a.folder, "missing.bin")
    phone.send(f'send "{sent}" {missing} {empty}')
    phone.expect(rf"not sent: {re.escape(missing)}: no such file")
    phone.expect(r"sending: holiday photo\.bin 100% \(300000 of 300000 bytes\)")
    desk.expect(r"received: holiday photo\.bin")
    phone.expect(r"sent: holiday photo\.bin \(300000 bytes, saved after \d+\.\d\d s\)")
    desk.expect(r"received: empty\.txt")
    phone.expect(r"sent: empty\.txt \(0 bytes, confirmed after \d+\.\d\d s\)")
    downloads = os.path.join(b.folder, "data", "Downloads")
    with open(os.path.join(downloads, "holiday photo.bin"), "rb") as file:
        if hashlib.sha256(file.read()).digest() != hashlib.sha256(payload).digest():
            raise Failure("the received file differs from the sent one")
    if os.path.getsize(os.path.join(downloads, "empty.txt")) != 0:
        raise Failure("the empty file arrived with content")
    if os.stat(downloads).st_mode & 0o777 != 0o700:
        raise Failure(f"Downloads has mode {os.stat(downloads).st_mode & 0o777:o}")

    # Clipboard text goes to the desk, and the desk's comes back when the phone pastes its card.
    # Text from the peer reaches the terminal with its control characters escaped.
    phone.send("clip hello from the phone\x1b[2J")
    desk.expect(r"clipboard text: hello from the phone\\x1b\[2J")
    phone.expect(r"clipboard: Copied to Mac")
    desk.send("clip hello from the desk")
    phone.expect(r"clipboard offer: hello from the desk")
    phone.send("paste")
    phone.expect(r"clipboard text: hello from the desk")
    phone.expect(r"clipboard: Copied to iPhone")
    # A synthetic drag from the desk: the phone sees it arrive, its picture, the release and the end.
    picture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                           "TorrentBlankDocument.png")
    desk.send(f"drag {picture}")
    desk.expect(r"drag started: .*")
    phone.expect(r"peer drag: [0-9a-f-]{36} at y 0\.300, fraction 0\.000")
    phone.expect(r"peer drag picture: 294 x 294")
    desk.expect(r"drag released")
    phone.expect(r"peer drag released at y 0\.700, fraction 1\.000")
    phone.expect(r"peer drag ended: .*")

    # A photo from the desk needs the phone's leave to add to its library: refused without it, with the
    # commands that give it, and kept in the library once they ran (after the restart below).
    desk.send(f"send {picture}")
    hint = phone.expect(r"reception failed: TorrentBlankDocument\.png: adding to the photo library is not allowed "
                        r"\(allow it with tavrin-photos --data DIR access read-write authorized, and the same for "
                        r"add-only\)")
    desk.expect(r"send failed: TorrentBlankDocument\.png: The receiving device couldn’t save the file\.")
    for level in ("read-write", "add-only"):
        subprocess.run([PHOTOS, "--data", phone_data, "access", level, "authorized"], check=True,
                       capture_output=True, timeout=20)

    # Both sides restart together and find each other again from the stored pairing, in about a second.
    for process in (phone, desk):
        process.popen.send_signal(signal.SIGTERM)
    for process in (phone, desk):
        stop(process)
    restarted = time.monotonic()
    phone = peer(lab, a, "phone", "Ana phone", run=2)
    desk = peer(lab, b, "mac", "Studio desk", run=2)
    phone.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    log(f"reconnected {time.monotonic() - restarted:.2f} s after restarting both sides")
    desk.send(f"send {picture}")
    phone.expect(r"received: TorrentBlankDocument\.png")
    listed = subprocess.run([PHOTOS, "--data", phone_data, "list"], check=True, capture_output=True, text=True,
                            timeout=20).stdout
    if "TorrentBlankDocument.png" not in listed:
        raise Failure(f"the photo is not in the phone's library: {listed!r}")

    # The desk goes away; the phone forgets the pairing meanwhile and ends.
    stop(desk)
    phone.expect(r"status: disconnected")
    phone.send("forget")
    phone.expect(r"status: unpaired")
    phone.expect(rf"pairing forgotten: {service}")
    phone.expect(r"pending unpairings: 1")
    stop(phone)

    # The request survives the restart and reaches the desk when it is back.
    phone = peer(lab, a, "phone", "Ana phone", run=3)
    phone.expect(r"status: unpaired")
    phone.expect(r"pending unpairings: 1")
    desk = peer(lab, b, "mac", "Studio desk", run=3)
    desk.expect(r"status: disconnected")
    desk.expect(r"status: unpaired", timeout=40)
    desk.expect(rf"pairing forgotten: {service}")
    phone.expect(r"pending unpairings: 0")
    for process in (phone, desk):
        stop(process)
        if any(line == "status: connected" for line in process.lines):
            raise Failure(f"{process.label} connected after the pairing was forgotten")

    code_never_printed(lab)


def stop(process):
    if process.popen.poll() is None:
        process.popen.send_signal(signal.SIGTERM)
    process.expect(r"stopped")
    code = process.popen.wait(timeout=10)
    while process.read(0.5):
        pass
    if code != 0:
        raise Failure(f"{process.label} ended with {code}")


if __name__ == "__main__":
    _, PHOTOS = take_tools(1)
    sys.exit(main(PREFIX, scenario, __doc__))
