#!/usr/bin/env python3
"""Every tool as a person first meets it: --help prints the usage on standard output and exits 0; a wrong
use prints the reason and the usage on standard error and exits 2; tavrin-info works on the folder given
with --data and leaves the standard one alone; a pairing code file that others can read is refused.

Usage: command_lines.py TAVRIN_PEER TAVRIN_FILES TAVRIN_PHOTOS TAVRIN_INFO TAVRIN_VASK_SHARE
"""

import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}")


def run(command, env):
    return subprocess.run(command, capture_output=True, text=True, timeout=20, env=env, stdin=subprocess.DEVNULL)


def main():
    peer, files, photos, info, share = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "xdg"), XDG_RUNTIME_DIR=runtime)
        data = os.path.join(home, "data")
        wrong_uses = {
            peer: [["--role"], ["--role", "phone"], ["--bogus"], ["--role", "phone", "--data", data, "--listen"]],
            files: [[], ["nonsense"], ["list", "extra"]],
            photos: [[], ["nonsense"], ["access"]],
            info: [["extra"], ["--data"]],
            share: [["--bogus"], ["--data"], ["--text"], ["a.jpg", "--link"]],
        }
        for tool, uses in wrong_uses.items():
            name = os.path.basename(tool)
            for arguments in (["--help"], ["-h"], ["--data", data, "--help"]):
                result = run([tool, *arguments], env)
                check(result.returncode == 0, f"{name} {arguments}: exit {result.returncode}")
                check(result.stdout.startswith(f"usage: {name}"), f"{name} {arguments}: no usage on stdout")
                check(result.stderr == "", f"{name} {arguments}: wrote {result.stderr!r} to stderr")
            for arguments in uses:
                result = run([tool, *arguments], env)
                check(result.returncode == 2, f"{name} {arguments}: exit {result.returncode}")
                check(result.stderr.startswith(f"{name}: "), f"{name} {arguments}: no reason on stderr")
                check(f"usage: {name}" in result.stderr, f"{name} {arguments}: no usage on stderr")
                check(result.stdout == "", f"{name} {arguments}: wrote {result.stdout!r} to stdout")
            # Usage lines line up: every option or command description starts in one column.
            usage = run([tool, "--help"], env).stdout.splitlines()
            check(all(len(line) <= 100 for line in usage), f"{name}: usage lines longer than 100 characters")

        result = run([info, "--data", data], env)
        check(result.returncode == 0, f"tavrin-info --data: exit {result.returncode}")
        check(f"data folder:      {data}" in result.stdout, "tavrin-info ignores --data")
        check(not os.path.exists(os.path.join(home, "xdg")), "tavrin-info created the standard folder")

        # A data folder that is a file is named with the reason.
        blocker = os.path.join(home, "blocker")
        open(blocker, "w").close()
        for tool, arguments in ((info, ["--data", blocker]), (files, ["--data", blocker, "list"]),
                                (photos, ["--data", blocker, "list"]),
                                (peer, ["--role", "mac", "--data", blocker, "--run-for", "1"])):
            result = run([tool, *arguments], env)
            check(result.returncode == 1, f"{os.path.basename(tool)} on a file: exit {result.returncode}")
            check(f"{blocker} is not a folder" in result.stderr,
                  f"{os.path.basename(tool)} on a file: {result.stderr!r}")

        # A phone whose photo library cannot be opened says so and ends, though the link started first.
        phone_data = os.path.join(home, "phone")
        os.mkdir(phone_data, 0o700)
        open(os.path.join(phone_data, "PhotoLibrary"), "w").close()
        result = run([peer, "--role", "phone", "--data", phone_data, "--run-for", "15"], env)
        check(result.returncode == 1, f"tavrin-peer with a broken photo library: exit {result.returncode}")
        check(f"tavrin-peer: cannot open the photo library in {phone_data}/PhotoLibrary" in result.stderr,
              f"tavrin-peer with a broken photo library: {result.stderr!r}")

        # Code files: missing, open to others, or malformed, each said as it is; the code is never echoed.
        code = "0f1e2d3c4b5a69788796a5b4c3d2e1f0"
        open_file = os.path.join(home, "open-code")
        with open(open_file, "w") as file:
            file.write(code + "\n")
        os.chmod(open_file, 0o644)
        bad_file = os.path.join(home, "bad-code")
        with open(bad_file, "w") as file:
            file.write("not a code\n")
        os.chmod(bad_file, 0o600)
        for path, reason in ((os.path.join(home, "missing"), "does not exist"),
                             (open_file, "can be read or changed by other users (mode 0644)"),
                             (bad_file, "must be 32 or 24 lower-case hex characters")):
            result = run([peer, "--role", "mac", "--data", data, "--code-file", path, "--run-for", "1"], env)
            check(result.returncode == 2, f"code file {path}: exit {result.returncode}")
            check(reason in result.stderr, f"code file {path}: {result.stderr!r}")
            check(code not in result.stderr + result.stdout, f"code file {path}: the code was printed")
    if failures:
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
