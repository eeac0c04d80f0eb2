"""The application's real window in a host's namespace: an X server of the host's own, the X tools that
drive it with synthetic input (press, hold, move, release) and its clipboard, the application started
on it, and small PNG pictures made here.
"""

import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

from lab import BUS_CONFIG, SKIPPED, Failure, log, wait_until
from link_peers import CODE, peer, peer_env, start_hosts


class Display:
    """An X server inside a host's namespace and the X tools that drive it."""

    def __init__(self, lab, host):
        self.host = host
        self.name = None
        self.window = None
        # Every X server on the machine shares its socket folder, whatever its namespace, and the tests
        # run side by side: a number another server holds (its lock file is there) is passed over, and a
        # server that loses its number to one started at the same moment exits, so the next is tried.
        first = 400 + (os.getpid() % 250) * 2 + (ord(host.letter) - ord("a"))
        for number in [*range(first, 1000), *range(400, first)]:
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            self.name = f":{number}"
            server = lab.daemon(host, "xvfb", ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"])
            wait_until("the X server", lambda: server.popen.poll() is not None or self.answers())
            if server.popen.poll() is None:
                self.server = server
                return
        raise Failure("no X display is free")

    def answers(self):
        return self.run("xdotool", "getmouselocation", check=False).returncode == 0

    def run(self, *command, data=None, check=True):
        result = subprocess.run(
            ["ip", "netns", "exec", self.host.namespace, "env", f"DISPLAY={self.name}", *command],
            input=data, capture_output=True, timeout=20,
        )
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    def find_window(self, name="Tavrin Vask", timeout=20.0):
        """Waits for the visible window called `name`. A search that meets a window going away under it
        (one of a program that just ended, or one of Qt's own) ends with BadWindow: it is made again."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", name, check=False)
            if found.returncode == 0 and found.stdout.split():
                self.window = found.stdout.split()[0].decode()
                return
            error = found.stderr.decode(errors="replace").strip()
            if "BadWindow" not in error or time.monotonic() > deadline:
                raise Failure(f"xdotool search --name {name} failed: {error}")
            time.sleep(0.1)

    def wait_gone(self, name="Tavrin Vask", timeout=20.0):
        """Waits until no visible window is called `name`: the X server takes a program's windows away a
        moment after the program ended, and a search in that moment still finds them."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", name, check=False)
            error = found.stderr.decode(errors="replace").strip()
            if found.returncode != 0 and not found.stdout.split() and "BadWindow" not in error:
                return
            if time.monotonic() > deadline:
                raise Failure(f"a window called {name} is still shown")
            time.sleep(0.1)

    def close_window(self):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
        log("closing the window")
        self.run("python3", "-c", CLOSE_WINDOW, self.window)

    def focus(self):
        """Gives the window the keyboard focus, as a window manager does when the user turns to it."""
        self.run("xdotool", "windowfocus", "--sync", self.window)

    def focus_elsewhere(self):
        """Takes the keyboard focus off the window (to the screen itself), as when the user turns to
        another program: the window is no longer the active one."""
        log("focus off the window")
        self.run("python3", "-c", FOCUS_ROOT)

    def click(self, point):
        log(f"click at {point}")
        self.run("xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1")

    def key(self, name):
        """Presses and releases a key, into the window the pointer is over (no window manager here)."""
        log(f"key {name}")
        self.run("xdotool", "key", name)

    def drag(self, start, end, steps=12, hold=0.3):
        """Presses at `start`, holds it for `hold` seconds, moves to `end` in `steps` and lets go."""
        log(f"drag from {start} to {end}")
        self.press(start)
        time.sleep(hold)
        self.slide_and_release(start, end, steps)

    def press(self, point, keys=()):
        """Moves the pointer to `point` and presses the button there, the `keys` ("ctrl") held."""
        held = [word for key in keys for word in ("keydown", key)]
        self.run("xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]), *held, "mousedown", "1")

    def slide_and_release(self, start, end, steps=12):
        """With the button down at `start`, moves to `end` in `steps` and lets go."""
        self.slide(start, end, steps)
        self.release()

    def slide(self, start, end, steps=12):
        """With the button down at `start`, moves to `end` in `steps`, as a finger that goes on."""
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y))
            time.sleep(0.03)

    def release(self):
        """Lets go of the button, a moment after the last move."""
        time.sleep(0.1)
        self.run("xdotool", "mouseup", "1")

    def ctrl_click(self, point, held=0.0):
        """A click at `point` with Ctrl held, the button down for `held` seconds."""
        log(f"Ctrl-click at {point}")
        self.press(point, keys=("ctrl",))
        time.sleep(held)
        self.run("xdotool", "mouseup", "1", "keyup", "ctrl")

    def count_pixels(self, match):
        """How many pixels of the window, as it shows now, `match(r, g, b)`."""
        width, height, bytes_per_line, byte_order, data = window_dump(self)
        red, green, blue = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
        count = 0
        for y in range(height):
            row = data[y * bytes_per_line: y * bytes_per_line + width * 4]
            count += sum(1 for x in range(0, width * 4, 4) if match(row[x + red], row[x + green], row[x + blue]))
        return count

    def copy(self, data, mime):
        """Puts `data` on this display's clipboard, as another program's copy would. xclip stays behind
        to serve it (with no pipe of ours open) until another program takes the clipboard."""
        subprocess.run(
            ["ip", "netns", "exec", self.host.namespace, "env", f"DISPLAY={self.name}",
             "xclip", "-selection", "clipboard", "-t", mime, "-i"],
            input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20, check=True,
        )

    def clipboard(self, mime):
        result = self.run("xclip", "-selection", "clipboard", "-t", mime, "-o", check=False)
        return result.stdout if result.returncode == 0 else None


# Sends WM_DELETE_WINDOW to the window named by the first argument; xdotool of Debian 12 cannot.
CLOSE_WINDOW = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", Message), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = window
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("the event was not sent")
x.XFlush(display)
x.XCloseDisplay(display)
"""

# Gives the keyboard focus to the root window of the display.
FOCUS_ROOT = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
x.XSetInputFocus(display, x.XDefaultRootWindow(display), 2, 0)  # RevertToParent, CurrentTime
x.XSync(display, 0)
x.XCloseDisplay(display)
"""


def picture(width, height, colour):
    """A PNG made here: `width` x `height` pixels, each of the RGB `colour(x, y)`."""
    rows = b"".join(b"\x00" + b"".join(bytes(colour(x, y)) for x in range(width)) for y in range(height))
    return png(width, height, rows)


def filled_picture(width, height, colour):
    """A PNG of `width` x `height` pixels all of the RGB `colour`, made quickly at any size."""
    return png(width, height, (b"\x00" + bytes(colour) * width) * height)


def png(width, height, rows):
    """A PNG of 8-bit RGB `rows`, each led by its filter byte."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def window_dump(display):
    """The window as it shows now, from an XWD dump of it: (width, height, bytes_per_line, byte_order,
    pixels), 32 bits a pixel, least significant byte first where byte_order is 0."""
    dump = display.run("xwd", "-id", display.window, "-silent").stdout
    fields = struct.unpack(">25I", dump[:100])
    header, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise Failure(f"a window dump of {bits_per_pixel} bits per pixel")
    return width, height, bytes_per_line, byte_order, dump[header + 12 * ncolors:]


def grab(display, path=None):
    """The window's pixels now, as (width, height, pixel(x, y) -> (r, g, b)), kept as a PNG at `path`."""
    width, height, bytes_per_line, byte_order, data = window_dump(display)
    order = "<" if byte_order == 0 else ">"

    def pixel(x, y):
        (value,) = struct.unpack_from(order + "I", data, y * bytes_per_line + x * 4)
        return ((value >> 16) & 255, (value >> 8) & 255, value & 255)

    if path:
        with open(path, "wb") as file:
            file.write(picture(width, height, pixel))
    return width, height, pixel


def near(a, b, tolerance=28):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


GRAPHICS_DRIVER = ["/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1"]


def keep_graphics_driver(env):
    """Mesa unloads its driver before the leak check runs, which then cannot name where the driver's own
    leaks come from; preloaded, it stays, and they match the suppressions."""
    drivers = [path for path in GRAPHICS_DRIVER if os.path.exists(path)]
    if drivers:
        env["LD_PRELOAD"] = ":".join(drivers)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def session_bus(lab, host):
    """A session bus of the host's own, on which nothing starts on demand: its address."""
    socket = os.path.join(host.folder, "session-bus")
    config = host.write("session-bus.conf", BUS_CONFIG.format(socket=socket).replace(
        "<type>system</type>", "<type>session</type>"))
    lab.daemon(host, "session-bus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"])
    wait_until("the session bus", lambda: os.path.exists(socket))
    return f"unix:path={socket}"


def desktop_portal(host, program, bus, pick):
    """The tests' desktop portal (tavrin-fake-portal) on the session bus `bus`: its file chooser answers
    with the file `pick`, and it prints each call it answers."""
    portal = host.program("portal", [program, "--pick", pick], env=dict(peer_env(host), DBUS_SESSION_BUS_ADDRESS=bus))
    portal.expect(r"^ready$")
    return portal


def application(host, display, app, photos, added=(), paired=True, name="Ana phone", folder="data",
                bus=None, label=None, arguments=(), env=None, cwd=None):
    """tavrin-vask named `name` on `display`, paired by the shared code (or never paired), its library
    holding copies of `added`, its data in the host's `folder`, on the session bus `bus` (none: no
    session bus), its output under `label` (by default named after the folder), with further
    `arguments` and environment `env`, started in the folder `cwd`."""
    data = os.path.join(host.folder, folder)
    runtime = os.path.join(host.folder, "run-user")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    arguments = list(arguments)
    if paired:
        code_file = host.write("code", CODE + "\n")
        os.chmod(code_file, 0o600)
        arguments += ["--code-file", code_file]
    # The workspace shows once Photos may be read, as the user's consent on a first start would allow.
    tool_env = dict(os.environ, XDG_DATA_HOME=host.folder)
    subprocess.run([photos, "--data", data, "access", "read-write", "authorized"], check=True,
                   capture_output=True, timeout=20, env=tool_env)
    if added:
        subprocess.run([photos, "--data", data, "add", *added], check=True, capture_output=True, timeout=20,
                       env=tool_env)
    env = keep_graphics_driver(dict(peer_env(host), QT_QPA_PLATFORM="xcb", DISPLAY=display.name,
                                    XDG_RUNTIME_DIR=runtime, **(env or {})))
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus
    if label is None:
        label = "app" if folder == "data" else f"app-{host.letter}-{folder}"
    return host.program(label, [app, "--data", data, "--name", name, *arguments], env=env, cwd=cwd)


APP_LOG = r"(?:local\.tavrin-vask\.App: )?"
# Any of the application's categories.
ANY_LOG = r"(?:local\.tavrin-vask(?:\.ios)?\.[A-Za-z]+: )?"


def hand_over_cube(display, app, start, edge, side, taken=lambda: True, attempts=6):
    """Holds the pairing cube at `start`, drags it into the `edge` of `side` ("Mac" or "iPhone") and lets
    go, again as the user would, until that side took it and `taken()` agrees that the hand-over went
    through. A side not found yet refuses the cube, which springs back; a hold a busy machine cut short
    never took it."""
    for _attempt in range(attempts):
        display.drag(start, edge, steps=16, hold=0.6)
        try:
            released = app.expect(ANY_LOG + rf"Pairing cube released on the {side} side, (taken|refused)",
                                  timeout=15)
        except Failure:
            log(f"the drag did not reach the {side} side")
            continue
        if released.group(1) == "refused":
            time.sleep(2.0)
            continue
        if taken():
            return
    raise Failure(f"the {side} side never took the cube")


def holds(folder, original):
    """Whether some file under `folder` has the bytes of `original`."""
    wanted = digest(original)
    return any(digest(os.path.join(root, name)) == wanted
               for root, _dirs, names in os.walk(folder) for name in names
               if os.path.getsize(os.path.join(root, name)) == os.path.getsize(original))


def send_photo_to_phone(app, display, tile, edge, photo, folder, attempts=6):
    """Holds the photo's `tile`, drags it into the right `edge` and lets go, until it was sent to the other
    phone, whose data `folder` then holds its original: a link that has not connected yet since the
    pairing returns the photo, and the user tries again."""
    for _attempt in range(attempts):
        display.drag(tile, edge, steps=16, hold=0.4)
        try:
            app.expect(ANY_LOG + r"Announcement: Photo sent to iPhone", timeout=20)
            break
        except Failure:
            log("the photo did not go")
            time.sleep(2.0)
    else:
        raise Failure("the photo was never sent to the other phone")
    wait_until("the photo in the other phone's library", lambda: holds(folder, photo))


def end(*processes):
    """Ends the programs as the session would and checks that each ended cleanly."""
    for process in processes:
        process.popen.send_signal(signal.SIGTERM)
    for process in processes:
        code = process.popen.wait(timeout=15)
        if code != 0:
            raise Failure(f"{process.label} ended with {code}")


def screen_saver(lab, host, program):
    """The tests' desktop portal as the screen saver on a session bus of the host's own, locked and
    unlocked by its "lock" and "unlock" lines: (the portal, the bus's address)."""
    bus = session_bus(lab, host)
    saver = host.program("screen-saver", [program, "--screen-saver"], env=dict(peer_env(host), DBUS_SESSION_BUS_ADDRESS=bus))
    saver.expect(r"^ready$")
    return saver, bus


def phone_and_desk(lab, app, photos, peer_program, added, on_phone=lambda a: None):
    """tavrin-vask on an X server of host a with the pictures `added(folder)` writes there in its library,
    and tavrin-peer as the desktop ("Studio desk") on host b, both connected through the shared code:
    (display, desk, b, the pictures' paths). `on_phone(a)` may give the phone a session bus, by its
    address, before it starts."""
    if not shutil.which("xdotool"):
        log("xdotool is needed (scripts/bootstrap installs it)")
        sys.exit(SKIPPED)
    a, b = start_hosts(lab)
    files = added(a.folder)
    display = Display(lab, a)
    phone = application(a, display, app, photos, added=files, bus=on_phone(a))
    lab.program = peer_program
    desk = peer(lab, b, "mac", "Studio desk")
    phone.expect(APP_LOG + r"status: connected, peer: Studio desk", timeout=40)
    desk.expect(r"status: connected", timeout=40)
    display.find_window()
    return display, desk, b, files


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).digest()
