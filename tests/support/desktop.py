"""Drives a real X window of the built program as a person would: found by its caption,
clicked with real X events (xdotool), looked at (ImageMagick's import) and closed as a window
manager closes it. Shared by the real-window test and the press under valgrind."""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

CAPTION = "Fill Data ZELK CSV to Grid Proto1"
SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(*args, timeout=20):
    return subprocess.run(args, check=True, timeout=timeout, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def wait_for(what, probe, timeout=20, interval=0.1):
    """Polls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def find_window(pid, name, timeout=20):
    """The visible window of process pid whose name is exactly name."""
    ids = run("xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid", str(pid),
              "--name", "^" + name + "$", timeout=timeout).split()
    check(len(ids) == 1, "one window named %r, found %d" % (name, len(ids)))
    return int(ids[0])


def geometry(window):
    """The window's client area as (width, height)."""
    fields = dict(line.strip().split(": ", 1) for line in
                  run("xdotool", "getwindowgeometry", str(window)).splitlines()[1:])
    width, height = map(int, fields["Geometry"].split("x"))
    return width, height


def click_fill_grid(window):
    """A real click on the button, which lies along the bottom edge of the form."""
    width, height = geometry(window)
    run("xdotool", "mousemove", "--window", str(window), str(width // 2), str(height - 12),
        "click", "1")


def pixels(window):
    """The window's content as raw RGB bytes, equal whenever the pictures are."""
    return subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                          check=True, timeout=60, stdout=subprocess.PIPE).stdout


def settle(window, timeout):
    """Waits until two pictures of the window a second apart agree, and returns the picture."""
    last = [pixels(window)]

    def probe():
        now = pixels(window)
        same, last[0] = now == last[0], now
        return now if same else None
    return wait_for("the window to stop changing", probe, timeout=timeout, interval=1)


def screenshot(path):
    run("import", "-window", "root", path)
    print("screenshot:", path)


def _x11():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    return x11


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def answers_ping(window, timeout):
    """Sends window the window manager's ping (_NET_WM_PING) and says whether its program sent
    it back within timeout seconds, as a program that takes its messages does. The answer goes
    to whoever redirects the root window's children, a window manager's part, which this takes
    for as long as it waits: it needs a display where no window manager runs."""
    x11 = _x11()
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    try:
        root = x11.XDefaultRootWindow(display)
        x11.XSelectInput(display, root, (1 << 19) | (1 << 20))  # substructure notify, redirect
        ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = ping
        event.xclient.data[1] = 4242  # the time stamp the answer carries back
        event.xclient.data[2] = window
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while x11.XPending(display):
                answer = _Event()
                x11.XNextEvent(display, ctypes.byref(answer))
                if (answer.type == 33 and answer.xclient.data[0] == ping
                        and answer.xclient.data[1] == 4242 and answer.xclient.data[2] == window):
                    return True
            time.sleep(0.01)
        return False
    finally:
        x11.XCloseDisplay(display)


def close_window(window):
    """Asks window to close as a window manager does: a WM_DELETE_WINDOW client message.
    (xdotool of Debian 12 can only destroy or kill a window.)"""
    x11 = _x11()
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def main(usage, drive, arguments, name):
    """Runs a window test: drive(*paths, scratch) with the command line's paths made absolute
    (the last one a folder for artifacts, made if missing) and a scratch folder removed
    afterwards. Exits 0 when it passed, 1 when it failed, SKIP without an X display."""
    if len(sys.argv) != arguments + 1:
        sys.exit(usage)
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display (DISPLAY is unset); scripts/test.sh runs this under Xvfb")
        sys.exit(SKIP)
    paths = [os.path.abspath(path) for path in sys.argv[1:]]
    os.makedirs(paths[-1], exist_ok=True)
    scratch = os.path.realpath(tempfile.mkdtemp(prefix="zelk-%s-" % name))
    try:
        drive(*paths, scratch)
    except (Failure, subprocess.SubprocessError) as error:
        print("FAILED:", error)
        sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed")
