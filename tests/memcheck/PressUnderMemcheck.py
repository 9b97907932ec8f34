#!/usr/bin/python3
"""One real press of Fill Grid under valgrind's memcheck.

Usage: PressUnderMemcheck.py PROGRAM SUPPRESSIONS ARTIFACT_FOLDER

The program runs under memcheck in a real X window on the display in DISPLAY, with a data file
beside it; the button is clicked with real X events, and the window closed as a window manager
closes it. The program must then end with exit code 0, no memory error and no definite or
possible leak. Run it inside a session bus of its own (dbus-run-session): Qt's accessibility
bridge then always finds a bus and always starts the same threads, which keeps the result the
same from run to run. Without a display it exits with SKIP (77). Memcheck's log and the
pictures before and after the press are left in ARTIFACT_FOLDER.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import (CAPTION, check, click_fill_grid, close_window,  # noqa: E402
                     find_window, main, pixels, settle, wait_for)

DATA = b'Name,City,Note\n"M\xc3\xbcller, A.",Z\xc3\xbcrich,first\nB,K\xc3\xb6ln,"x,y"\n'
SUMMARY = ("ERROR SUMMARY", "definitely lost", "indirectly lost", "possibly lost")
# Memcheck runs the program tens of times slower than usual.
SLOW = 300


def drive(program, suppressions, artifacts, scratch):
    exe = os.path.join(scratch, "ZelkGrid")
    shutil.copy2(program, exe)
    with open(os.path.join(scratch, "zelk.csv"), "wb") as file:
        file.write(DATA)
    log = os.path.join(artifacts, "memcheck.log")
    process = subprocess.Popen(
        ["valgrind", "--error-exitcode=99", "--leak-check=full", "--child-silent-after-fork=yes",
         "--suppressions=" + suppressions, "--log-file=" + log, exe],
        cwd="/", env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        window = find_window(process.pid, CAPTION, timeout=SLOW)
        # A window that is mapped but not yet drawn is all one colour.
        wait_for("the window to be drawn", lambda: len(set(pixels(window))) > 1, timeout=SLOW,
                 interval=0.5)
        before = settle(window, SLOW)
        click_fill_grid(window)
        # The press may keep the program busy for a while before anything is drawn anew.
        wait_for("the press to change the window", lambda: pixels(window) != before,
                 timeout=SLOW, interval=0.5)
        settle(window, SLOW)
        close_window(window)
        code = process.wait(timeout=SLOW)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(log, encoding="utf-8", errors="replace") as file:
        lines = file.read().splitlines()
    for line in lines:
        if any(part in line for part in SUMMARY):
            print(line.split("== ", 1)[-1].strip())
    if code != 0:
        print("\n".join(lines[-60:]))
    check(code == 0, "memcheck or the program failed (exit code %d); the log is %s" % (code, log))


if __name__ == "__main__":
    main(__doc__, drive, 3, "memcheck")
