#!/usr/bin/python3
"""Presses Fill Grid in the built program's real X window with next to no memory left.

Usage: PressUnderMemoryCap.py PROGRAM ARTIFACT_FOLDER

Ten times over, a program that shows a small file has its address space capped at what it uses
and a little more (from 100 KB to 9 MB more), and is pressed on a file whose second line is a
cell of tabs that the press cannot hold in that room (tabs_beyond_room). Each time it must
show one error box, "Out of memory.", and nothing else: no crash, no second box, no busy loop; once the box is
dismissed and the cap lifted the grid still shows the small file, and the next press loads.
What the grid shows is read back through the accessibility bus, so run it inside its own
session bus (dbus-run-session) on the X display in DISPLAY; without a display it exits with SKIP.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessibility import Accessibility  # noqa: E402
from desktop import (CAPTION, Failure, check, click_fill_grid, close_window,  # noqa: E402
                     main, run, screenshot, wait_for)

EXE_NAME = "ZelkGrid"
TITLE = "Zelkgrid"
HEADROOMS_KB = [100, 600, 1600, 2400, 3200, 4000, 4800, 6400, 8000, 9000]
SMALL = [["Zone", "Element"], ["North", "Steel beam"], ["Yard", "Pipe"]]


def status(pid, key):
    with open("/proc/%d/status" % pid) as lines:
        for line in lines:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise Failure("no %s for process %d" % (key, pid))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def processor_in_a_second(pid):
    """The processor time process pid takes in the next second."""
    used = cpu_seconds(pid)
    time.sleep(1)
    return cpu_seconds(pid) - used


def boxes(pid):
    """The visible windows of process pid captioned with the program's title."""
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                            "--name", "^%s$" % TITLE], stdout=subprocess.PIPE, text=True)
    return [int(window) for window in found.stdout.split()]


def write(path, lines):
    with open(path, "w", encoding="ascii") as file:
        file.write("".join(",".join(line) + "\n" for line in lines))


def shown(lines):
    return [line + [""] * (11 - len(line)) for line in lines]


def tabs_beyond_room(headroom_kb):
    """The tabs of a cell that a press cannot load in the room: a press of such a file grows by
    about 4.8 MB and 1.1 bytes a tab (measured: 6.0 MB for a million tabs, 13.6 MB for eight
    million), so three quarters of the room in tabs, and at least a million, needs more than
    the room by 3 MB or more, while the file alone can still be read where the room allows."""
    return max(1_000_000, headroom_kb * 1024 * 3 // 4)


def why_no_box(pid, grid, artifacts, headroom_kb):
    """What the program was doing when no box came: whether the press loaded the file after
    all (a cap roomy enough is no fault), whether it used the processor, and where each of its
    threads was, when gdb is there to tell."""
    facts = ["%.2f s of processor in a second" % processor_in_a_second(pid)]
    try:
        facts.append("the grid shows the small file" if grid.table_now() == shown(SMALL)
                     else "the grid no longer shows the small file")
    except Exception as error:  # the accessibility bus may not answer a stuck program
        facts.append("the grid could not be read (%s)" % error)
    screenshot(os.path.join(artifacts, "PressUnderMemoryCap-%d-no-box.png" % headroom_kb))
    if shutil.which("gdb"):
        stacks = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                                capture_output=True, text=True, timeout=60).stdout
        with open(os.path.join(artifacts, "PressUnderMemoryCap-%d-stacks.txt" % headroom_kb),
                  "w", encoding="utf-8") as file:
            file.write(stacks)
        facts.append("the threads' stacks are in PressUnderMemoryCap-%d-stacks.txt" % headroom_kb)
    return "; ".join(facts)


def press_with_headroom(exe, data, access, headroom_kb, artifacts):
    write(data, SMALL)
    # Every thread allocates from the one heap that the cap binds: a thread's own arena was
    # reserved whole before the cap and would grow inside it untouched.
    process = subprocess.Popen([exe], cwd="/", env=dict(os.environ, QT_QPA_PLATFORM="xcb",
                                                        MALLOC_ARENA_MAX="1"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = int(run("xdotool", "search", "--sync", "--onlyvisible", "--pid",
                         str(process.pid), "--name", "^%s$" % CAPTION).split()[0])
        app = access.application(process.pid)
        grid = app.only("filler", CAPTION).only("table")
        run("xdotool", "windowfocus", "--sync", str(window))
        click_fill_grid(window)
        wait_for("the small file in the grid", lambda: grid.table_now() == shown(SMALL),
                 timeout=20)

        with open(data, "w", encoding="ascii") as file:
            file.write("a,b\n" + "\t" * tabs_beyond_room(headroom_kb) + ",x\nc,d\n")
        cap = (status(process.pid, "VmSize") + headroom_kb) * 1024
        run("prlimit", "--pid", str(process.pid), "--as=%d:" % cap)
        click_fill_grid(window)

        def box_or_end():
            if process.poll() is not None:
                raise Failure("the program ended with %d at %d kB of room"
                              % (process.returncode, headroom_kb))
            return boxes(process.pid)
        try:
            found = wait_for("the error box", box_or_end, timeout=60)
        except Failure as failure:
            raise Failure("%s at %d kB of room; %s"
                          % (failure, headroom_kb, why_no_box(process.pid, grid, artifacts,
                                                              headroom_kb))) from None
        # A moment for a second box, or a loop that keeps a core busy, to show itself.
        busy = processor_in_a_second(process.pid)
        found = boxes(process.pid)
        screenshot(os.path.join(artifacts, "PressUnderMemoryCap-%d.png" % headroom_kb))
        check(len(found) == 1, "%d boxes at %d kB of room" % (len(found), headroom_kb))
        check(busy < 0.3, "%.2f s of processor in a second with the box up" % busy)
        box = wait_for("the error box on the accessibility bus",
                       lambda: app.find("alert message", TITLE))[0]
        texts = [node.label() for node in box.find("label")]
        check(texts == ["Out of memory."], "box text %r at %d kB of room" % (texts, headroom_kb))

        run("prlimit", "--pid", str(process.pid), "--as=unlimited:")
        run("xdotool", "windowfocus", "--sync", str(found[0]), "key", "Return")
        wait_for("the box to close", lambda: not boxes(process.pid))
        check(grid.table() == shown(SMALL), "the grid changed at %d kB of room" % headroom_kb)
        check(not boxes(process.pid), "another box after the first")

        click_fill_grid(window)
        wait_for("the grid to load the file", lambda: int(grid.property("Table", "NRows")) == 3,
                 timeout=30)
        close_window(window)
        code = process.wait(timeout=20)
        check(code == 0, "exit code %d after closing the window" % code)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def drive(program, artifacts, scratch):
    exe = os.path.join(scratch, EXE_NAME)
    shutil.copy2(program, exe)
    data = os.path.join(scratch, "zelk.csv")
    access = Accessibility()
    for headroom_kb in HEADROOMS_KB:
        press_with_headroom(exe, data, access, headroom_kb, artifacts)
        print("one box, no crash, no loop at %d kB of room" % headroom_kb)


if __name__ == "__main__":
    main(__doc__, drive, 2, "memory-cap")
