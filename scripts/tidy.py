#!/usr/bin/env python3
"""Runs clang-tidy, with the checks of .clang-tidy, over the product code (toolkit/, import/,
ui/, app/) as the test-plain build compiles it, one file a core; exits non-zero when any
file has a finding, whose text it prints.

A file is checked again only when something it is made of changed: a file found clean is
remembered under ~/.cache/zelkgrid/clang-tidy by a hash of its preprocessed source (the file
and every header it includes), its compile command, .clang-tidy and clang-tidy's version,
with the checkout's own path left out.
Usage: scripts/tidy.py [build folder, build/test-plain by default]; clang-tidy is
ZELK_CLANG_TIDY, else the one on the path.
"""

import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

Root = pathlib.Path(__file__).resolve().parent.parent
Build = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else Root / "build/test-plain"
Cache = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache"))
Cache = Cache / "zelkgrid/clang-tidy"
ProductFolders = ("toolkit", "import", "ui", "app")
ClangTidy = os.environ.get("ZELK_CLANG_TIDY", "clang-tidy")


def ProductEntries():
    """The compile database's entries of the product's own sources."""
    Entries = json.loads((Build / "compile_commands.json").read_text())
    for Entry in Entries:
        File = pathlib.Path(Entry["directory"], Entry["file"]).resolve()
        if File.is_relative_to(Root) and File.relative_to(Root).parts[0] in ProductFolders:
            yield File, Entry


def Preprocessed(Entry):
    """The entry's source with every header it includes, as its own compiler sees it."""
    Arguments = shlex.split(Entry["command"]) if "command" in Entry else list(Entry["arguments"])
    Kept = []
    Skip = False
    for Argument in Arguments:
        if Skip:
            Skip = False
        elif Argument == "-o":
            Skip = True
        elif Argument != "-c":
            Kept.append(Argument)
    Run = subprocess.run(Kept + ["-E", "-o", "-"], cwd=Entry["directory"], capture_output=True)
    # Without its preprocessed source a file has no key, and is checked every time.
    return Run.stdout if Run.returncode == 0 else None


def Check(File, Entry, Common):
    """Returns (file, how it went, clang-tidy's findings)."""
    # The key leaves out where the checkout is, so that a fresh clone elsewhere finds it too.
    Here = str(Root).encode()
    Key = hashlib.sha256(Common)
    Command = Entry.get("command", " ".join(Entry.get("arguments", []))).encode()
    Key.update(Command.replace(Here, b"<root>"))
    Source = Preprocessed(Entry)
    Key.update((Source or b"").replace(Here, b"<root>"))
    Clean = Cache / Key.hexdigest() if Source is not None else None
    if Clean and Clean.exists():
        return File, "cached", ""
    Run = subprocess.run([ClangTidy, "-p", str(Build), "--quiet", str(File)],
                         capture_output=True, text=True)
    # A finding, or a configuration clang-tidy could not read (it then goes on with defaults).
    Found = Run.returncode != 0 or re.search(r"\b(warning|error)\b", Run.stdout + Run.stderr, re.I)
    if Clean and not Found:
        Clean.touch()
    return File, "findings" if Found else "clean", Run.stdout + Run.stderr


def main():
    Cache.mkdir(parents=True, exist_ok=True)
    Version = subprocess.run([ClangTidy, "--version"], capture_output=True, check=True).stdout
    Common = Version + (Root / ".clang-tidy").read_bytes()
    Entries = sorted(ProductEntries(), key=lambda Item: str(Item[0]))
    Counts = {"clean": 0, "cached": 0, "findings": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as Pool:
        for File, Result, Output in Pool.map(lambda Item: Check(*Item, Common), Entries):
            Counts[Result] += 1
            if Result == "findings":
                print(f"{File.relative_to(Root)}:\n{Output}")
    print(f"{len(Entries)} files: {Counts['clean']} checked clean, {Counts['cached']} clean "
          f"before and unchanged, {Counts['findings']} with findings")
    return 1 if Counts["findings"] or not Entries else 0


if __name__ == "__main__":
    sys.exit(main())
