"""Hosts for end-to-end tests: network namespaces joined by a veth pair, each with its own D-Bus system
bus, avahi-daemon and private /run, and the programs run inside them. Nothing outside the namespaces is
contacted, and nothing is left behind: daemons die with the test, namespaces are removed on exit.
"""

import ctypes
import os
import re
import select
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
STEP_TIMEOUT = 20.0
START = time.monotonic()

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

AVAHI_CONFIG = """[server]
host-name={host}
use-ipv4=yes
use-ipv6=yes
allow-interfaces={interface}
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-domain=no
"""

# Inside the namespace's own mount namespace: an empty /run for the daemon's pid file and socket, and no
# static services of the machine.
AVAHI_COMMAND = (
    "mount -t tmpfs tmpfs /run && "
    "if [ -d /etc/avahi/services ]; then mount -t tmpfs tmpfs /etc/avahi/services; fi && "
    'exec avahi-daemon --no-chroot --no-drop-root --no-rlimits --file="$0"'
)


# Qt's per-frame timing lines (QSG_RENDER_TIMING), which a failing run's log leaves out.
TIMING_LINE = re.compile(r"^qt\.scenegraph\.time\.")


class Failure(Exception):
    pass


def log(message):
    print(f"[{time.monotonic() - START:6.2f}s] {message}", flush=True)


def die_with_parent():
    # The test runner may kill this script outright; nothing it started may outlive it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def run(*command, check=True):
    result = subprocess.run(command, capture_output=True, text=True, timeout=STEP_TIMEOUT)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result


def wait_until(what, condition, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Process:
    """A program in a namespace; its output lines are read as they come."""

    def __init__(self, label, namespace, command, env, output=None, cwd=None):
        self.label = label
        self.lines = []
        self.cursor = 0
        self.partial = b""
        self.popen = subprocess.Popen(
            ["ip", "netns", "exec", namespace, *command],
            env=env,
            cwd=cwd,
            stdin=subprocess.PIPE,
            stdout=output or subprocess.PIPE,
            stderr=output or subprocess.STDOUT,
            preexec_fn=die_with_parent,
        )
        self.selector = None
        if output is None:
            self.selector = selectors.DefaultSelector()
            self.selector.register(self.popen.stdout, selectors.EVENT_READ)

    def read(self, timeout):
        """Takes in what the program wrote within `timeout`; False once nothing more can come."""
        if self.selector is None:
            return False
        if not self.selector.select(timeout):
            return True
        # Unbuffered, so that no line waits in a buffer that the selector cannot see.
        chunk = os.read(self.popen.stdout.fileno(), 65536)
        if not chunk:
            self.selector.unregister(self.popen.stdout)
            self.selector = None
            return False
        *complete, self.partial = (self.partial + chunk).split(b"\n")
        self.lines.extend(line.decode(errors="replace") for line in complete)
        return True

    def take(self, pattern):
        """The next line read so far (after those already matched) that matches `pattern`, as a match; the
        lines up to it count as matched. None, and nothing counts as matched, when there is none yet."""
        for index in range(self.cursor, len(self.lines)):
            match = re.fullmatch(pattern, self.lines[index])
            if match:
                self.cursor = index + 1
                log(f"{self.label}: {self.lines[index]}")
                return match
        return None

    def expect(self, pattern, timeout=STEP_TIMEOUT):
        """The next line (after those already matched) that matches `pattern`, as a match."""
        deadline = time.monotonic() + timeout
        while True:
            match = self.take(pattern)
            if match:
                return match
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not self.read(remaining):
                raise Failure(f"{self.label}: no line matching {pattern!r}")

    def send(self, command):
        log(f"{self.label} <- {command}")
        self.popen.stdin.write(command.encode() + b"\n")
        self.popen.stdin.flush()

    def finish(self):
        """Asks the program to end and returns its exit code."""
        try:
            self.send("quit")
            self.popen.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        try:
            deadline = time.monotonic() + STEP_TIMEOUT
            while self.read(max(0.0, deadline - time.monotonic())) and time.monotonic() < deadline:
                pass
            return self.popen.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            self.stop()
            raise Failure(f"{self.label} did not end")

    def stop(self):
        if self.popen.poll() is None:
            self.popen.terminate()
            try:
                self.popen.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()


class Host:
    """One namespace with its bus and daemon."""

    def __init__(self, lab, letter, address):
        self.lab = lab
        self.letter = letter
        self.namespace = f"{lab.prefix}-{os.getpid()}-{letter}"
        self.interface = f"{lab.prefix}{os.getpid() % 100000}{letter}"
        self.address = address
        self.folder = os.path.join(lab.folder, letter)
        os.mkdir(self.folder)
        self.bus_socket = os.path.join(self.folder, "bus")
        self.env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={self.bus_socket}")

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def start_bus(self):
        config = self.write("bus.conf", BUS_CONFIG.format(socket=self.bus_socket))
        self.bus = self.lab.daemon(self, "dbus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"])
        # A daemon started before the bus listens cannot register and gives up.
        wait_until(f"the bus on {self.letter}", self.bus_listens)

    def bus_listens(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(self.bus_socket)
                return True
            except OSError:
                return False

    def stop_bus(self):
        log(f"stopping the bus on {self.letter}")
        self.bus.stop()

    def stop_avahi(self):
        log(f"stopping avahi on {self.letter}")
        self.avahi.stop()

    def pause_avahi(self, paused):
        """Stops the daemon where it stands (SIGSTOP), or lets it go on (SIGCONT)."""
        log(f"{'pausing' if paused else 'resuming'} avahi on {self.letter}")
        os.kill(self.avahi.popen.pid, signal.SIGSTOP if paused else signal.SIGCONT)

    def start_avahi(self):
        config = self.write(
            "avahi.conf", AVAHI_CONFIG.format(host=f"tavrin-e2e-{self.letter}", interface=self.interface)
        )
        self.avahi = self.lab.daemon(self, "avahi", ["sh", "-c", AVAHI_COMMAND, config])

    def bus_clients(self):
        reply = run(
            "ip", "netns", "exec", self.namespace, "env", f"DBUS_SYSTEM_BUS_ADDRESS=unix:path={self.bus_socket}",
            "dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.ListNames", check=False,
        )
        return len(re.findall(r'string ":', reply.stdout)) if reply.returncode == 0 else 0

    def program(self, label, command, env=None, cwd=None):
        """Starts `command` in this host's namespace, in the folder `cwd` (by default this script's), with
        its output read line by line."""
        process = Process(label, self.namespace, command, dict(self.env, **(env or {})), cwd=cwd)
        self.lab.processes.append(process)
        return process


class Lab:
    """Two hosts joined by a veth pair; everything is removed again on exit."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.folder = tempfile.mkdtemp(prefix=f"tavrin-e2e-{prefix}-")
        self.processes = []
        self.daemons = []
        self.hosts = [Host(self, "a", "10.231.0.1/24"), Host(self, "b", "10.231.0.2/24")]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes + self.daemons):
            process.stop()
        for host in self.hosts:
            run("ip", "netns", "delete", host.namespace, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)

    def create_network(self):
        a, b = self.hosts
        for host in self.hosts:
            run("ip", "netns", "add", host.namespace)
        run("ip", "link", "add", a.interface, "netns", a.namespace, "type", "veth",
            "peer", "name", b.interface, "netns", b.namespace)
        for host in self.hosts:
            # Without duplicate address detection the IPv6 link-local address is usable at once.
            run("ip", "netns", "exec", host.namespace, "sh", "-c",
                f"echo 0 > /proc/sys/net/ipv6/conf/{host.interface}/accept_dad", check=False)
            run("ip", "-n", host.namespace, "addr", "add", host.address, "dev", host.interface)
            run("ip", "-n", host.namespace, "link", "set", "lo", "up")
            run("ip", "-n", host.namespace, "link", "set", host.interface, "up")

    def daemon(self, host, name, command):
        output = open(os.path.join(host.folder, f"{name}.log"), "a")
        process = Process(f"{name}-{host.letter}", host.namespace, command, host.env, output)
        self.daemons.append(process)
        return process

    def dump_logs(self):
        for process in self.processes:
            lines = [line for line in process.lines if not TIMING_LINE.match(line)]
            print(f"--- {process.label} output:", *lines, sep="\n    ")
        for host in self.hosts:
            for name in sorted(os.listdir(host.folder)):
                if name.startswith("sanitizer"):
                    with open(os.path.join(host.folder, name)) as file:
                        print(f"--- {name} on {host.letter}:", *file.read().splitlines(), sep="\n    ")
            for name in ("dbus", "avahi", "xvfb"):
                path = os.path.join(host.folder, f"{name}.log")
                if os.path.exists(path):
                    with open(path) as file:
                        print(f"--- {name} on {host.letter}:", *file.read().splitlines(), sep="\n    ")


def written_within(process, pattern, seconds):
    """Whether `process` writes a line matching `pattern` within `seconds` (or wrote one not yet matched)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.read(max(0.0, deadline - time.monotonic())):
        pass
    return process.take(pattern) is not None


def expect_first(waits, timeout=STEP_TIMEOUT):
    """Of several `(process, pattern)` waits, the first whose process writes a matching line, as
    (process, match); the other processes' lines stay unmatched."""
    deadline = time.monotonic() + timeout
    while True:
        for process, pattern in waits:
            match = process.take(pattern)
            if match:
                return process, match
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            wanted = " or ".join(f"{process.label}: {pattern!r}" for process, pattern in waits)
            raise Failure(f"no line matching {wanted}")
        readers = {process.popen.stdout: process for process, _pattern in waits if process.selector}
        if not readers:
            raise Failure(f"{', '.join(process.label for process, _pattern in waits)} ended")
        ready, _, _ = select.select(list(readers), [], [], remaining)
        for stream in ready:
            readers[stream].read(0)


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def remove_stale_namespaces(prefix):
    """Namespaces left by an earlier run that was killed before it could clean up."""
    listing = run("ip", "netns", "list", check=False).stdout
    for namespace, pid in re.findall(rf"^({prefix}-(\d+)-[ab])\b", listing, re.MULTILINE):
        if not running(pid):
            log(f"removing {namespace}, left by an earlier run")
            run("ip", "netns", "delete", namespace, check=False)


def skip_reason(prefix):
    if os.geteuid() != 0:
        return "needs root for network namespaces"
    for tool in ("ip", "dbus-daemon", "dbus-send", "avahi-daemon"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    probe = f"{prefix}-{os.getpid()}-probe"
    if run("ip", "netns", "add", probe, check=False).returncode != 0:
        return "cannot create network namespaces"
    run("ip", "netns", "delete", probe, check=False)
    return None


def take_tools(count):
    """Takes the paths of the `count` tools named after the program off the command line, so that `main`
    finds the program alone, and returns the program's path and the tools', absolute. A command line of
    another length is emptied, so that `main` prints the usage."""
    if len(sys.argv) != count + 2:
        del sys.argv[1:]
        return ("",) * (count + 1)
    paths = tuple(os.path.abspath(path) for path in sys.argv[1:])
    del sys.argv[2:]
    return paths


def main(prefix, scenario, usage):
    """Runs `scenario(lab)` in a fresh lab, with the program named on the command line as `lab.program`;
    returns the exit code (0 passed, 1 failed, 77 skipped)."""
    if len(sys.argv) != 2:
        print(usage)
        return 1
    program = os.path.abspath(sys.argv[1])
    reason = skip_reason(prefix)
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED

    def interrupted(number, _frame):
        raise Failure(f"interrupted by signal {number}")

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, interrupted)

    remove_stale_namespaces(prefix)
    with Lab(prefix) as lab:
        lab.program = program
        try:
            scenario(lab)
        except (Failure, subprocess.SubprocessError) as error:
            print(f"FAILED: {error}")
            lab.dump_logs()
            return 1
    log("passed")
    return 0
