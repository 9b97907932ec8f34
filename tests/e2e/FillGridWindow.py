#!/usr/bin/python3
"""Runs the built program in a real X window and uses it as a person would.

Usage: FillGridWindow.py PROGRAM ARTIFACT_FOLDER

The program is copied to a scratch folder as "FiLLgRID.bin", so its title is "Fillgrid". The
window is found by its caption and clicked with real X events (xdotool); what it shows is read
back through the accessibility bus (AT-SPI over D-Bus), as a screen reader reads it, so the
program needs nothing added for testing. Run it inside its own session bus (dbus-run-session)
on the X display in DISPLAY; without a display it exits with SKIP (77).

Screenshots of the error box, of the filled grid, of a grid of text in several scripts and of
the window at a display scale too large for the screen are left in ARTIFACT_FOLDER.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import (CAPTION, check, click_fill_grid, close_window,  # noqa: E402
                     find_window, geometry, main, run, screenshot, settle, wait_for)

EXE_NAME = "FiLLgRID.bin"
TITLE = "Fillgrid"
# A few lines with more than 11 fields, quotes and text beyond ASCII.
LINES = [
    ["Zone", "Element", "Lot", "Kind", "Qty", "Unit", "Weight", "Supplier", "Date", "By",
     "Status", "Note"],
    ["North", "Steel beam", "L1", "raw", "260", "pcs", "11050.00", '"Müller & Söhne"',
     "2024-07-14", "A. Novak", "accepted", "hidden"],
    ["Yard", "PVC pipe", "L2", "part", "31", "m", "27.90", "Acme", "2024-11-21", "M. Øster",
     "on hold", "hidden"],
]
# Text of the world's major scripts and emoji, which the fonts the run command installs hold:
# a normal run shows it and prints nothing about fonts. Only the colour emoji font holds these
# emoji, and the apple is red: without the font both would be empty boxes, and no pixel red.
SCRIPTS = [
    ["Script", "Text", "More"],
    ["Devanagari", "नमस्ते दुनिया", "हिन्दी"],
    ["Arabic", "مرحبا بالعالم", "العربية"],
    ["Thai", "สวัสดีชาวโลก", "ภาษาไทย"],
    ["CJK", "你好世界", "日本語 한국어"],
    ["Emoji", "\U0001F34E \U0001F34E", "\U0001F680"],
]
FOCUSED = 12  # AT-SPI state bit


class Accessibility:
    """The accessibility bus of this session, switched on as a screen reader does."""

    def __init__(self):
        import dbus
        self.dbus = dbus
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        dbus.Interface(launcher, "org.freedesktop.DBus.Properties").Set(
            "org.a11y.Status", "IsEnabled", dbus.Boolean(True))
        self.bus = dbus.bus.BusConnection(
            dbus.Interface(launcher, "org.a11y.Bus").GetAddress())

    def application(self, pid):
        """The accessible root of process pid, once it has registered."""
        registry = Node(self, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        daemon = self.dbus.Interface(
            self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
            "org.freedesktop.DBus")

        def probe():
            for child in registry.children():
                if daemon.GetConnectionUnixProcessID(child.name) == pid:
                    return child
            return None
        return wait_for("the program on the accessibility bus", probe)


class Node:
    """One accessible object."""

    def __init__(self, access, name, path):
        self.access, self.name, self.path = access, str(name), str(path)
        self.object = access.bus.get_object(self.name, self.path)

    def call(self, interface, method, *args):
        return getattr(self.access.dbus.Interface(self.object, "org.a11y.atspi." + interface),
                       method)(*args)

    def property(self, interface, name):
        return self.access.dbus.Interface(self.object, "org.freedesktop.DBus.Properties").Get(
            "org.a11y.atspi." + interface, name)

    def label(self):
        return str(self.property("Accessible", "Name"))

    def role(self):
        return str(self.call("Accessible", "GetRoleName"))

    def has_state(self, bit):
        return bool(self.call("Accessible", "GetState")[bit // 32] & (1 << (bit % 32)))

    def children(self):
        return [Node(self.access, name, path)
                for name, path in self.call("Accessible", "GetChildren")]

    def find(self, role, label=None):
        """Every descendant of the given role (and label), searched breadth first; the cells of
        tables are not searched."""
        found, queue = [], [self]
        while queue:
            node = queue.pop(0)
            try:
                if node is not self and node.role() == role and label in (None, node.label()):
                    found.append(node)
                if node.role() != "table":
                    queue.extend(node.children())
            except self.access.dbus.exceptions.DBusException as error:
                # An object that went away while the tree was walked (a box that just closed)
                # is simply not there any more.
                if error.get_dbus_name() != "org.freedesktop.DBus.Error.UnknownObject":
                    raise
        return found

    def only(self, role, label=None):
        found = self.find(role, label)
        check(len(found) == 1, "one %s %r, found %d" % (role, label, len(found)))
        return found[0]

    def table(self):
        """The cells in view as rows of text."""
        rows = int(self.property("Table", "NRows"))
        cols = int(self.property("Table", "NColumns"))
        return [[Node(self.access, *self.call("Table", "GetAccessibleAt", row, col)).label()
                 for col in range(cols)] for row in range(rows)]


def drive(program, artifacts, scratch):
    exe = os.path.join(scratch, EXE_NAME)
    shutil.copy2(program, exe)
    data = os.path.join(scratch, "zelk.csv")
    access = Accessibility()
    output = open(os.path.join(scratch, "output.txt"), "w+")
    process = subprocess.Popen([exe], cwd="/", env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                               stdout=output, stderr=subprocess.STDOUT)
    try:
        window = find_window(process.pid, CAPTION)
        check(run("xdotool", "getwindowgeometry", str(window)).splitlines()[2].strip()
              == "Geometry: 784x561", "client area 784 x 561")
        check("Icon" in run("xprop", "-id", str(window), "_NET_WM_ICON"), "a window icon")
        app = access.application(process.pid)
        form = app.only("filler", CAPTION)
        grid = form.only("table")
        check(grid.table() == [[""] * 11] * 2, "the designed grid of 11 x 2 empty cells")
        # Without a window manager nothing activates the window; focusing it is what one does.
        run("xdotool", "windowfocus", "--sync", str(window))
        wait_for("the grid to have the focus", lambda: grid.has_state(FOCUSED), timeout=5)
        form.only("push button", "Fill Grid")

        click_fill_grid(window)
        box_window = find_window(process.pid, TITLE)
        check(run("xprop", "-id", str(box_window), "WM_TRANSIENT_FOR").endswith(hex(window)),
              "the box is owned by the main window")
        box = wait_for("the error box on the accessibility bus",
                       lambda: app.find("alert message", TITLE))[0]
        texts = [node.label() for node in box.find("label")]
        expected = 'Cannot open file "%s". No such file or directory.' % data
        check(texts == [expected], "box text %r, expected %r" % (texts, expected))
        check([node.label() for node in box.find("push button")] == ["OK"], "one OK button")
        screenshot(os.path.join(artifacts, "FillGridWindow-error.png"))
        run("xdotool", "windowfocus", "--sync", str(box_window), "key", "Return")
        wait_for("the box to close", lambda: not app.find("alert message"))
        check(process.poll() is None, "the program still runs after the error")

        with open(data, "w", encoding="utf-8", newline="\r\n") as file:
            file.write("\n".join(",".join(line) for line in LINES) + "\n")
        click_fill_grid(window)
        shown = [[field.replace('"', "") for field in line[:11]] for line in LINES]
        wait_for("the grid to fill", lambda: grid.table() == shown, timeout=10)
        check(process.poll() is None, "the program still runs after filling the grid")
        check(not app.find("alert message"), "no error box after filling the grid")
        screenshot(os.path.join(artifacts, "FillGridWindow.png"))

        with open(data, "w", encoding="utf-8", newline="\r\n") as file:
            file.write("\n".join(",".join(line) for line in SCRIPTS) + "\n")
        click_fill_grid(window)
        shown = [line + [""] * 8 for line in SCRIPTS]
        wait_for("the grid to show the scripts", lambda: grid.table() == shown, timeout=10)
        screenshot(os.path.join(artifacts, "FillGridWindow-scripts.png"))
        check(red_pixels(settle(window, timeout=10)) >= 20, "the emoji are drawn in colour")
        select_all_at_once(window, app, grid, data)
        scroll_across_a_huge_cell(window, app, grid, data)

        close_and_expect_a_quiet_end(window, process, output)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    fit_the_screen(exe, artifacts, output)


def red_pixels(image):
    """How many pixels of an RGB picture are a strong red."""
    return sum(1 for at in range(0, len(image), 3)
               if image[at] > 170 and image[at + 1] < 90 and image[at + 2] < 90)


def close_and_expect_a_quiet_end(window, process, output):
    """Closes the window as a window manager would: the program ends with exit code 0 and has
    printed nothing."""
    close_window(window)
    code = process.wait(timeout=20)
    check(code == 0, "exit code %d after closing the window" % code)
    output.seek(0)
    printed = output.read()
    check(printed == "", "the program printed %r" % printed)


def select_all_at_once(window, app, grid, data):
    """Ctrl+A on a grid of more rows than the view holds at once answers within a moment, with
    an accessibility tool listening (it took seconds when every selected cell was listed for
    it). The bound is generous: it is about 10 ms here, the key's trip included 40 ms."""
    rows = 1_200_000
    with open(data, "w", encoding="ascii") as file:
        file.write("x,y\n" * rows)
    click_fill_grid(window)
    # The view holds 1,048,576 rows at a time, and the accessible table as many.
    wait_for("the grid to fill", lambda: int(grid.property("Table", "NRows")) == 1 << 20,
             timeout=60)
    run("xdotool", "mousemove", "--window", str(window), "20", "40", "click", "1")
    wait_for("the grid to have the focus", lambda: grid.has_state(FOCUSED), timeout=5)
    start = time.monotonic()
    run("xdotool", "key", "--window", str(window), "ctrl+a")
    app.label()  # answered once the program is back in its event loop
    took = time.monotonic() - start
    print("Ctrl+A on %d rows answered after %.3f s" % (rows, took))
    check(took < 1.0, "Ctrl+A on %d rows took %.3f s" % (rows, took))


def scroll_across_a_huge_cell(window, app, grid, data):
    """A field of 300 MB loads, and the current cell moves across it and past it at once (each
    step took seconds, and the program could end, while Qt was handed the whole text). Each
    step counts the key's trip and an answer over the accessibility bus, which is why the bound
    is loose; the window tests hold a step's own time under 100 ms."""
    with open(data, "wb") as file:
        file.write(b"a,b,c\n1,")
        chunk = b"W" * (1 << 20)
        for _ in range(300):
            file.write(chunk)
        file.write(b",x\n2,y,z\n")
    click_fill_grid(window)
    wait_for("the grid to fill", lambda: int(grid.property("Table", "NRows")) == 3, timeout=60)
    run("xdotool", "mousemove", "--window", str(window), "20", "40", "click", "1")
    wait_for("the grid to have the focus", lambda: grid.has_state(FOCUSED), timeout=5)
    steps = []
    for key in ["Down", "Right", "Right", "Left", "Left", "Down", "Right", "Up", "Left", "Up"]:
        start = time.monotonic()
        run("xdotool", "key", "--window", str(window), key)
        app.label()  # answered once the program is back in its event loop
        steps.append(time.monotonic() - start)
    print("Steps across a 300 MB cell answered after %s s" % " ".join("%.3f" % s for s in steps))
    check(max(steps) < 0.5, "a step across a 300 MB cell took %.3f s" % max(steps))


def fit_the_screen(exe, artifacts, output):
    """At a display scale of 2 the designed window is larger than the screen: it opens at the
    screen's size, with Fill Grid whole along its bottom edge."""
    output.seek(0)
    output.truncate()
    process = subprocess.Popen([exe], cwd="/", stdout=output, stderr=subprocess.STDOUT,
                               env=dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="2"))
    try:
        window = find_window(process.pid, CAPTION)
        screen = tuple(map(int, run("xdotool", "getdisplaygeometry").split()))
        check(geometry(window) == screen, "window %r on a screen of %r" % (geometry(window), screen))
        screenshot(os.path.join(artifacts, "FillGridWindow-scale2.png"))
        close_and_expect_a_quiet_end(window, process, output)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


if __name__ == "__main__":
    main(__doc__, drive, 2, "e2e")
