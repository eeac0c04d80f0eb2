"""What a window's process draws and costs while it is left alone, read from the outside: the render loop's
own timing lines (QSG_RENDER_TIMING=1 prints one line per frame it draws) and the process's CPU time in
/proc. Nothing inside the program is asked, so this measures the program as a user runs it.
"""

import os
import re
import time

# The threaded render loop's render thread ("syncAndRender: frame rendered in ...") and the basic loop
# ("Frame rendered with 'basic' renderloop in ...") each print this once per frame drawn.
FRAME_LINE = re.compile(r"[Ff]rame rendered")


def render_timing(env):
    """`env` with the scene graph's timing lines on."""
    return dict(env, QSG_RENDER_TIMING="1")


def cpu_seconds(pid):
    """CPU time (user and system, every thread, ended ones too) of process `pid` so far."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Rest:
    """What a process did over one span: frames drawn and CPU, per second."""

    def __init__(self, frames, cpu, seconds):
        self.frames = frames
        self.cpu = cpu
        self.seconds = seconds

    @property
    def frames_per_second(self):
        return self.frames / self.seconds

    @property
    def cpu_percent(self):
        """CPU in % of one core."""
        return 100 * self.cpu / self.seconds


def drain(process):
    """Takes in what `process` wrote so far, so that lines written before now count for no later span."""
    while process.selector is not None and process.selector.select(0):
        if not process.read(0):
            break


def wait(process, seconds):
    """Lets `seconds` pass while reading what `process` writes (its pipe never fills and holds it up)."""
    deadline = time.monotonic() + seconds
    while (remaining := deadline - time.monotonic()) > 0:
        if not process.read(min(remaining, 0.2)):
            time.sleep(remaining)


def measure(process, seconds):
    """What the lab process `process` (started with render_timing) drew and cost over the next `seconds`."""
    drain(process)
    first = len(process.lines)
    cpu = cpu_seconds(process.popen.pid)
    start = time.monotonic()
    wait(process, seconds)
    elapsed = time.monotonic() - start
    frames = sum(1 for line in process.lines[first:] if FRAME_LINE.search(line))
    return Rest(frames, cpu_seconds(process.popen.pid) - cpu, elapsed)


def settle(process, quiet=1.0, limit=10.0):
    """Waits until `process` drew nothing for `quiet` seconds, at most `limit` seconds; whether it did."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if measure(process, quiet).frames == 0:
            return True
    return False
