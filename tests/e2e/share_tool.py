#!/usr/bin/env python3
"""The share tool and a desktop peer on two hosts with real Avahi. The phone role of tavrin-peer pairs
with the desktop through a code file and leaves the pairing for the share tool; then tavrin-vask-share,
on the phone's data folder, sends two files, a text and a link as one batch over its own sharing-only
link, shows the photo's thumbnail, the progress up to 100 and the confirmation, and exits 0; the desktop
has all four, byte for byte, and the progress came a line per tenth. A text of 2 MiB shared from a
file arrives whole. Thirteen items are a wrong use
said with the text of the failure; a folder and an ftp link are refused, each named with the reason
under the failure's text. A share interrupted
while it waits for the desktop exits 130; neither leaves anything staged behind. A share killed outright
leaves its staged files, and the next share clears them.

Usage: share_tool.py TAVRIN_VASK_SHARE TAVRIN_PEER
Exit codes: 0 passed, 1 failed, 77 skipped (not root, or no network namespaces).
"""

import glob
import hashlib
import os
import re
import signal
import sys

from lab import Failure, main
from link_peers import CODE, peer, peer_env, start_hosts, stop

PREFIX = "tvshare"


def share(lab, host, label, *items):
    data = os.path.join(host.folder, "data")
    return host.program(label, [SHARE, "--headless", "--data", data, *items], env=peer_env(host))


def staged(host):
    return glob.glob(os.path.join(host.folder, "data", "tmp", "TavrinShare-*"))


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).digest()


def ended(process, expected):
    code = process.popen.wait(timeout=30)
    while process.read(0.2):
        pass
    if code != expected:
        raise Failure(f"{process.label} ended with {code}, not {expected}")


def scenario(lab):
    a, b = start_hosts(lab)
    desk = peer(lab, b, "mac", "Studio desk")
    phone = peer(lab, a, "phone", "Ana phone")
    phone.expect(r"status: connected", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    stop(phone)

    photo = os.path.join(a.folder, "beach day.jpg")
    with open(photo, "wb") as file:
        file.write(os.urandom(700_000))
    picture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                           "TorrentBlankDocument.png")
    sender = share(lab, a, "share", picture, photo, "--text", "hello from the share tool",
                   "https://example.org/some/page")
    sender.expect(r"desktop: looking")
    sender.expect(r"desktop: ready: Studio desk", timeout=40)
    sender.expect(r"state: sending")
    sender.expect(r"progress: \[#{20}\] 100%")
    sender.expect(r"state: confirmed: Received on Mac")
    ended(sender, 0)
    # Off a terminal the progress comes a line per tenth, not a line per percent.
    progress = [line for line in sender.lines if line.startswith("progress: ")]
    if len(progress) > 11 or not all(re.search(r" (?:[1-9]?0|100)%$", line) for line in progress):
        raise Failure(f"the progress took {len(progress)} lines: {progress}")
    # The desk says what arrived, as it does for files over its own link.
    for name in ("TorrentBlankDocument.png", "beach day.jpg", "Shared Text.txt", "example.org.webloc"):
        desk.expect(r"share received: " + re.escape(name))
    if "thumbnail: photo" not in sender.lines:
        raise Failure("the share did not show the photo's thumbnail")
    downloads = os.path.join(b.folder, "data", "Downloads")
    for sent in (picture, photo):
        if digest(os.path.join(downloads, os.path.basename(sent))) != digest(sent):
            raise Failure(f"{os.path.basename(sent)} arrived changed")
    with open(os.path.join(downloads, "Shared Text.txt"), encoding="utf-8") as file:
        if file.read() != "hello from the share tool":
            raise Failure("the shared text arrived changed")
    with open(os.path.join(downloads, "example.org.webloc"), encoding="utf-8") as file:
        if "<string>https://example.org/some/page</string>" not in file.read():
            raise Failure("the link file does not hold the link")
    if staged(a):
        raise Failure(f"a delivered share left {staged(a)}")

    # A text longer than a command line takes comes from a file: 2 MiB, the most a text may hold.
    long_text = "é" * (1024 * 1024)
    text_file = os.path.join(a.folder, "long.txt")
    with open(text_file, "w", encoding="utf-8") as file:
        file.write(long_text)
    sender = share(lab, a, "share-long", "--text-file", text_file)
    sender.expect(r"state: confirmed: Received on Mac", timeout=60)
    ended(sender, 0)
    name = desk.expect(r"share received: (Shared Text.*\.txt)").group(1)
    with open(os.path.join(downloads, name), encoding="utf-8") as file:
        if file.read() != long_text:
            raise Failure("the text from a file arrived changed")

    # Without the desktop the share waits for it, with everything loaded, until interrupted.
    stop(desk)
    too_many = share(lab, a, "share-13", *[photo] * 13)
    too_many.expect(r"tavrin-vask-share: Choose between 1 and 12 items to send\.")
    ended(too_many, 2)

    # What cannot be shared is refused with the general words, and under them what was refused and why.
    album = os.path.join(a.folder, "album")
    os.mkdir(album)
    for label, item, detail in (("share-folder", album, f"“{album}” is a folder; share the files in it instead"),
                                ("share-ftp", "ftp://example.org/x", "“ftp://example.org/x” is not an http or https link")):
        refused = share(lab, a, label, photo, item)
        refused.expect(r"state: failed: Tavrin can share photos, files, text and web links\.")
        refused.expect(r"^  " + re.escape(detail) + "$")
        ended(refused, 1)

    killed = share(lab, a, "share-killed", photo)
    killed.expect(r"state: ready, 1 item\(s\)")
    killed.popen.send_signal(signal.SIGKILL)
    ended(killed, -signal.SIGKILL)
    if len(staged(a)) != 1:
        raise Failure(f"a killed share left {staged(a)}, not its one workspace")

    interrupted = share(lab, a, "share-interrupted", photo)
    interrupted.expect(r"state: ready, 1 item\(s\)")
    interrupted.popen.send_signal(signal.SIGINT)
    ended(interrupted, 130)
    if staged(a):
        raise Failure(f"an interrupted share left {staged(a)}")


if __name__ == "__main__":
    SHARE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
    if len(sys.argv) == 3:
        sys.argv.pop(1)
    sys.exit(main(PREFIX, scenario, __doc__))
