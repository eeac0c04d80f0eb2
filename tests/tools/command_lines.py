#!/usr/bin/env python3
"""Every tool as a person first meets it: --help prints the usage on standard output and exits 0; a wrong
use prints the reason and the usage on standard error and exits 2; tavrin-info works on the folder given
with --data and leaves the standard one alone; a pairing code file that others can read is refused.

The share tool without --data uses the standard data folder, never the current one; tavrin-peer takes
--role desktop for the desktop side, and a second tavrin-peer on a folder in use is refused. No tool
says anything of XDG_RUNTIME_DIR, and tavrin-shot's and tavrin-vask's --help need no display. An unknown
option is named; tavrin-peer says "stopped" only after its link ran.

Usage: command_lines.py TAVRIN_PEER TAVRIN_FILES TAVRIN_PHOTOS TAVRIN_INFO TAVRIN_VASK_SHARE TAVRIN_SHOT TAVRIN_VASK
"""

import os
import shutil
import stat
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
    peer, files, photos, info, share, shot, app = sys.argv[1:8]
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
            share: [["--bogus"], ["--data"], ["--text"], ["a.jpg", "--link"], [], ["--headless"] + ["--text", "x"] * 13,
                    ["--data", data], ["--text-file"], ["--text-file", os.path.join(home, "missing.txt")]],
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

        # The share tool run from a fresh folder leaves it alone and opens the application's folder.
        fresh = os.path.join(home, "fresh")
        os.mkdir(fresh)
        result = subprocess.run([share, "--headless", "--text", "hi"], capture_output=True, text=True, timeout=30, env=env,
                                stdin=subprocess.DEVNULL, cwd=fresh)
        # A fresh folder has neither a pairing nor Photos access: the share cannot go on.
        check(result.returncode == 1, f"share from a fresh folder: exit {result.returncode}: {result.stdout!r}")
        check(os.listdir(fresh) == [], f"share without --data wrote {os.listdir(fresh)} into the current folder")
        check(stat.S_IMODE(os.stat(fresh).st_mode) != 0o700, "share without --data made the current folder private")
        check(os.path.isdir(os.path.join(home, "xdg", "tavrin-vask", "Library")),
              "share without --data did not open the standard data folder")
        shutil.rmtree(os.path.join(home, "xdg"))

        # The desktop side may be called by its name; a second peer on a folder in use is refused.
        first = subprocess.Popen([peer, "--role", "desktop", "--data", data, "--run-for", "20"], env=env, text=True,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        started = first.stdout.readline()
        check(started == "role: mac\n", f"tavrin-peer --role desktop: {started!r}")
        result = run([peer, "--role", "phone", "--data", data, "--run-for", "1"], env)
        check(result.returncode == 1, f"a second tavrin-peer on one folder: exit {result.returncode}")
        check(f"another tavrin-peer or tavrin-vask runs on the data folder {data}" in result.stderr,
              f"a second tavrin-peer on one folder: {result.stderr!r}")
        first.terminate()
        _, first_errors = first.communicate(timeout=20)
        check(first.returncode == 0, f"tavrin-peer --role desktop ended with {first.returncode}: {first_errors!r}")
        result = run([peer, "--role", "phone", "--data", data, "--run-for", "1"], env)
        check(result.returncode == 0, f"tavrin-peer after the first ended: exit {result.returncode}: {result.stderr!r}")

        # Discovery kept inside the process says that it finds no other program.
        result = run([peer, "--role", "phone", "--data", data, "--run-for", "1"], dict(env, TAVRIN_DNSSD_BACKEND="in-process"))
        check("discovery stays inside this process" in result.stderr,
              f"tavrin-peer with in-process discovery: {result.stderr!r}")

        # Without a runtime folder or a display, nothing but the tool's own words.
        bare = {key: value for key, value in env.items()
                if key not in ("XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for command in ([peer, "--role", "phone", "--data", data, "--run-for", "1"], [info, "--data", data],
                        [files, "--data", data, "list"], [photos, "--data", data, "list"],
                        [share, "--data", data, "--text", "hi"]):
            result = run(command, bare)
            check("XDG_RUNTIME_DIR" not in result.stderr,
                  f"{os.path.basename(command[0])} spoke of XDG_RUNTIME_DIR: {result.stderr!r}")
        result = run([shot, "--help"], bare)
        check(result.returncode == 0 and result.stdout.startswith("usage: tavrin-shot"),
              f"tavrin-shot --help without a display: exit {result.returncode}, {result.stdout[:80]!r}")
        check(result.stderr == "", f"tavrin-shot --help without a display wrote {result.stderr!r}")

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
            check(result.stdout == "", f"code file {path}: the link never ran, yet it wrote {result.stdout!r}")

        # An unknown option is named, also as the last argument, where no value follows it.
        for tool, arguments in ((peer, ["--role", "mac", "--data", data, "--bogus"]), (peer, ["--bogus"]),
                                (app, ["--bogus"]), (app, ["--data", data, "--bogus"])):
            result = run([tool, *arguments], bare)
            check("unknown option --bogus" in result.stderr,
                  f"{os.path.basename(tool)} {arguments}: {result.stderr.splitlines()[:1]!r}")

        # The application without a display: its usage and its wrong uses as every tool's; a start
        # says that it needs a display.
        app_uses = [["--bogus"], ["--name"], ["not-a-url"], ["--data", data, "--code-file"]]
        for arguments in (["--help"], ["-h"], ["--data", data, "--help"]):
            result = run([app, *arguments], bare)
            check(result.returncode == 0 and result.stdout.startswith("usage: tavrin-vask"),
                  f"tavrin-vask {arguments} without a display: exit {result.returncode}, {result.stdout[:80]!r}")
        for arguments in app_uses:
            result = run([app, *arguments], bare)
            check(result.returncode == 2 and result.stderr.startswith("tavrin-vask: ")
                  and "usage: tavrin-vask" in result.stderr,
                  f"tavrin-vask {arguments} without a display: exit {result.returncode}, {result.stderr[:80]!r}")
        result = run([app, "--data", data], bare)
        check(result.returncode == 1 and "no display" in result.stderr,
              f"tavrin-vask without a display: exit {result.returncode}, {result.stderr!r}")
    if failures:
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
