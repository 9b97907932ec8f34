#!/usr/bin/python3
"""Uses the program's real X window while a press runs, as a person with a large file would.

Usage: LongPressWindow.py SLOW_PROGRAM ARTIFACT_FOLDER

SLOW_PROGRAM is the program with every piece of a file's read slowed down by four seconds (a
test build), which says "press" on its standard error at each press. While a press runs the
window repaints what another window uncovers, with the grid as it was; it answers the window
manager's ping; its button shows how far the press has come; and keys and clicks made on it wait
for the press and take effect afterwards, in order, while a second press of Fill Grid is
dropped. A request to close the window stops the press and ends the program with exit code 0
long before the press could have ended. What the grid shows is read back through the
accessibility bus; run it inside its own session bus (dbus-run-session) on the X display in
DISPLAY; without a display it exits with SKIP (77).
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessibility import Accessibility, Node  # noqa: E402
from desktop import (CAPTION, Failure, answers_ping, check, click_fill_grid,  # noqa: E402
                     close_window, geometry, main, pixels, run, wait_for)

SELECTED = 23  # AT-SPI state bit
LINES = [["Zone", "Element", "Weight"], ["North", "Steel beam", "260"],
         ["Yard", "Pipe", "31"], ["South", "Bolt", "7"]]
GRID_HEIGHT = 536  # the client area above the button


def start(exe, scratch):
    errors = open(os.path.join(scratch, "errors.txt"), "w+")
    process = subprocess.Popen([exe], cwd="/", env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                               stdout=subprocess.DEVNULL, stderr=errors)
    window = int(run("xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid),
                     "--name", "^%s$" % CAPTION).split()[0])
    run("xdotool", "windowfocus", "--sync", str(window))
    return process, window, errors


def presses(errors):
    errors.seek(0)
    return errors.read().split().count("press")


def grid_rows(image, width):
    """The rows of the grid in a picture of the window: everything above the button."""
    return image[:GRID_HEIGHT * width * 3]


def selected_cells(grid):
    """The cells shown selected, or None while the table is being made anew."""
    try:
        rows = int(grid.property("Table", "NRows"))
        cols = int(grid.property("Table", "NColumns"))
        return [(row, col) for row in range(rows) for col in range(cols)
                if Node(grid.access, *grid.call("Table", "GetAccessibleAt", row, col))
                .has_state(SELECTED)]
    except grid.access.dbus.exceptions.DBusException:
        return None


def use_the_window_during_a_press(exe, data, access, artifacts, scratch):
    process, window, errors = start(exe, scratch)
    try:
        app = access.application(process.pid)
        grid = app.only("filler", CAPTION).only("table")
        shown = [line + [""] * (11 - len(line)) for line in LINES]
        click_fill_grid(window)
        wait_for("the grid to fill", lambda: grid.table_now() == shown, timeout=30)
        width, _ = geometry(window)
        park_the_mouse = ("xdotool", "mousemove", "--window", str(window), "200", "300")
        run(*park_the_mouse)
        before = pixels(window)

        # Another window over the grid, moved away while the press runs.
        cover = subprocess.Popen(["xmessage", "-name", "zelk-cover", "-geometry",
                                  "400x300+40+40", "covering the grid"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            cover_window = int(run("xdotool", "search", "--sync", "--onlyvisible", "--classname",
                                   "^zelk-cover$").split()[0])
            click_fill_grid(window)
            time.sleep(0.5)
            run("xdotool", "windowmove", str(cover_window), "1000", "800")  # off the window
            check(answers_ping(window, 2.0), "no answer to the window manager's ping during a press")
            # Keys and clicks during the press: a cell, two keys, the button again.
            run("xdotool", "mousemove", "--window", str(window), "30", "60", "click", "1")
            run("xdotool", "key", "--window", str(window), "Down", "Right")
            click_fill_grid(window)
            run(*park_the_mouse)
            during = pixels(window)
            run("import", "-window", str(window), os.path.join(artifacts, "LongPress-during.png"))
        finally:
            cover.kill()
            cover.wait()
        check(grid_rows(during, width) == grid_rows(before, width),
              "the grid uncovered during the press does not show what it showed before")
        check(during[GRID_HEIGHT * width * 3:] != before[GRID_HEIGHT * width * 3:],
              "the button shows no progress during the press")
        check(process.poll() is None, "the program ended during the press")

        # The click put the current cell on body row 1, column 0; the keys then moved it.
        wait_for("the input made during the press to take effect after it",
                 lambda: selected_cells(grid) == [(2, 1)], timeout=30)
        check(presses(errors) == 2, "the press of Fill Grid during the press was not dropped")
        run("import", "-window", str(window), os.path.join(artifacts, "LongPress-after.png"))
        close_window(window)
        check(process.wait(timeout=20) == 0, "exit code after closing the window")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def close_during_a_press(exe, scratch):
    process, window, errors = start(exe, scratch)
    try:
        click_fill_grid(window)
        wait_for("the press to begin", lambda: presses(errors) == 1, timeout=30)
        time.sleep(0.5)
        close_window(window)
        # The slowed read has seconds to go: only a stopped press ends before that.
        code = process.wait(timeout=3)
        check(code == 0, "exit code %d after closing the window during a press" % code)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
            raise Failure("the program did not end when its window was closed during a press")


def drive(program, artifacts, scratch):
    exe = os.path.join(scratch, "ZelkGrid")
    shutil.copy2(program, exe)
    data = os.path.join(scratch, "zelk.csv")
    with open(data, "w", encoding="ascii") as file:
        file.write("".join(",".join(line) + "\n" for line in LINES))
    access = Accessibility()
    use_the_window_during_a_press(exe, data, access, artifacts, scratch)
    close_during_a_press(exe, scratch)


if __name__ == "__main__":
    main(__doc__, drive, 2, "long-press")
