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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessibility import FOCUSED, Accessibility  # noqa: E402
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
        wait_for("the grid to fill", lambda: grid.table_now() == shown, timeout=10)
        check(process.poll() is None, "the program still runs after filling the grid")
        check(not app.find("alert message"), "no error box after filling the grid")
        screenshot(os.path.join(artifacts, "FillGridWindow.png"))

        with open(data, "w", encoding="utf-8", newline="\r\n") as file:
            file.write("\n".join(",".join(line) for line in SCRIPTS) + "\n")
        click_fill_grid(window)
        shown = [line + [""] * 8 for line in SCRIPTS]
        wait_for("the grid to show the scripts", lambda: grid.table_now() == shown, timeout=10)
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
    read_beside_a_folder_not_named_in_text(program, access, scratch)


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
    """Ctrl+A on a grid of more rows than the view holds at once, with an accessibility tool
    listening: the program answers again (it took seconds when every selected cell was listed
    for the tool; the window tests check the selection, the benchmark times it)."""
    rows = 1_200_000
    with open(data, "w", encoding="ascii") as file:
        file.write("x,y\n" * rows)
    click_fill_grid(window)
    # The view holds 1,048,576 rows at a time, and the accessible table as many.
    wait_for("the grid to fill", lambda: int(grid.property("Table", "NRows")) == 1 << 20,
             timeout=180)
    run("xdotool", "mousemove", "--window", str(window), "20", "40", "click", "1")
    wait_for("the grid to have the focus", lambda: grid.has_state(FOCUSED), timeout=5)
    run("xdotool", "key", "--window", str(window), "ctrl+a")
    app.label()  # answered once the program is back in its event loop


def scroll_across_a_huge_cell(window, app, grid, data):
    """A field of 300 MB loads, and the current cell moves across it and past it, the program
    answering after each step (a step took seconds, and the program could end, while Qt was
    handed the whole text). The window tests count a step's work; the benchmark times it."""
    with open(data, "wb") as file:
        file.write(b"a,b,c\n1,")
        chunk = b"W" * (1 << 20)
        for _ in range(300):
            file.write(chunk)
        file.write(b",x\n2,y,z\n")
    click_fill_grid(window)
    wait_for("the grid to fill", lambda: int(grid.property("Table", "NRows")) == 3, timeout=180)
    run("xdotool", "mousemove", "--window", str(window), "20", "40", "click", "1")
    wait_for("the grid to have the focus", lambda: grid.has_state(FOCUSED), timeout=5)
    for key in ["Down", "Right", "Right", "Left", "Left", "Down", "Right", "Up", "Left", "Up"]:
        run("xdotool", "key", "--window", str(window), key)
        app.label()  # answered once the program is back in its event loop
    check(int(grid.property("Table", "NRows")) == 3, "the grid still shows its three rows")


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


def read_beside_a_folder_not_named_in_text(program, access, scratch):
    """Copied into a folder whose name holds bytes that are not UTF-8, and started from another
    folder that has a zelk.csv of its own, the program reads the file beside itself, and an
    error names that file as far as its name can be shown, under the program's own title."""
    folder = os.path.join(os.fsencode(scratch), b"d\xff\xfe")
    os.mkdir(folder)
    exe = os.path.join(folder, os.fsencode(EXE_NAME))
    shutil.copy2(program, exe)
    elsewhere = os.path.join(scratch, "elsewhere")
    os.mkdir(elsewhere)
    with open(os.path.join(elsewhere, "zelk.csv"), "w", encoding="ascii") as file:
        file.write("not,this\nfile,here\n")
    output = open(os.path.join(scratch, "output-folder.txt"), "w+")
    process = subprocess.Popen([exe], cwd=elsewhere, env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                               stdout=output, stderr=subprocess.STDOUT)
    try:
        window = find_window(process.pid, CAPTION)
        app = access.application(process.pid)
        grid = app.only("filler", CAPTION).only("table")
        run("xdotool", "windowfocus", "--sync", str(window))
        click_fill_grid(window)
        box_window = find_window(process.pid, TITLE)
        box = wait_for("the error box on the accessibility bus",
                       lambda: app.find("alert message", TITLE))[0]
        texts = [node.label() for node in box.find("label")]
        expected = ('Cannot open file "%s/d\ufffd\ufffd/zelk.csv". No such file or directory.'
                    % scratch)
        check(texts == [expected], "box text %r, expected %r" % (texts, expected))
        run("xdotool", "windowfocus", "--sync", str(box_window), "key", "Return")
        wait_for("the box to close", lambda: not app.find("alert message"))

        with open(os.path.join(folder, b"zelk.csv"), "w", encoding="ascii") as file:
            file.write("right,file\nbeside,it\n")
        click_fill_grid(window)
        shown = [["right", "file"] + [""] * 9, ["beside", "it"] + [""] * 9]
        wait_for("the grid to show the file beside the program", lambda: grid.table_now() == shown,
                 timeout=10)
        close_and_expect_a_quiet_end(window, process, output)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


if __name__ == "__main__":
    main(__doc__, drive, 2, "e2e")
