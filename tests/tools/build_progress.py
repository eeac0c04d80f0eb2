#!/usr/bin/env python3
"""scripts/build-progress, which ./run's build goes through: every line of the build lands in the log,
and ninja's "[N/M]" status lines show how far it is: a counter line rewriting itself on a terminal, a
plain line at each tenth of the way elsewhere, counting afresh when the build tool starts again.

Usage: build_progress.py SOURCE_DIR
"""

import os
import pty
import subprocess
import sys
import tempfile


def build_output():
    lines = ["-- Configuring done", "[1/2] Re-running CMake...", "[2/2] Re-checking globbed directories..."]
    for done in range(1, 41):
        lines.append(f"[{done}/40] Building CXX object src/part{done}.cpp.o")
        if done == 7:
            lines.append("src/part7.cpp:3:1: warning: unused variable")
    return "".join(line + "\n" for line in lines)


def main():
    script = os.path.join(sys.argv[1], "scripts", "build-progress")
    output = build_output()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "build.log")

        # Off a terminal: plain lines only.
        shown = subprocess.run([script, log], input=output.encode(), capture_output=True, check=True).stderr.decode()
        expected = ["run: building, 1 of 2 steps done", "run: building, 2 of 2 steps done"]
        expected += [f"run: building, {done} of 40 steps done" for done in (1, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40)]
        if shown.splitlines() != expected:
            failures.append(f"off a terminal it showed {shown.splitlines()}")
        with open(log) as file:
            if file.read() != output:
                failures.append("the log is not the build's output")

        # On a terminal: one line, rewritten for every status line, ended once.
        parent, child = pty.openpty()
        process = subprocess.Popen([script, log], stdin=subprocess.PIPE, stderr=child)
        os.close(child)
        process.stdin.write(output.encode())
        process.stdin.close()
        seen = b""
        while True:
            try:
                chunk = os.read(parent, 65536)
            except OSError:  # the terminal closed with the script
                break
            if not chunk:
                break
            seen += chunk
        process.wait()
        os.close(parent)
        counters = seen.split(b"\r\x1b[K")[1:]
        if len(counters) != 42 or not counters[-1].startswith(b"run: building, 40 of 40 steps done"):
            failures.append(f"on a terminal it showed {seen[:200]!r}...")
        if seen.count(b"\n") != 1 or not seen.endswith(b"\n"):
            failures.append("on a terminal the counter is not one line")
        if process.returncode != 0:
            failures.append(f"it exited with {process.returncode}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
