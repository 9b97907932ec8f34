#!/usr/bin/env python3
"""Measures the Fill Grid press on generated files against the project's bars.

hyperfine runs every whole command (wc -l, the machine's limit, the old read floor, the press
driver, its read alone, pandas, and the Windows driver under Wine beside the Linux one on small
pages, as Wine's programs have them); the limit and the drivers append their own in-process
figures as JSON lines, and the press is divided by the limit measured in the same run;
Google Benchmark times the stages in one warm process. The bars are judged on medians; a bar
that fails makes the exit status 1, and the last line says whether every bar passed.
scripts/bench.sh builds everything and runs this; docs/performance.md explains the figures.
"""
import argparse
import datetime
import json
import os
import resource
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MB = 1e6
NAN = float("nan")
# Changing what the generator writes must change this, so that older files are written anew.
GENERATOR_VERSION = 1
# How many times the runs asked for the presses with and without the window kept alive get.
PAIR_RUNS = 8
# The file's part of the name: the shape as the report names it, as the generator names it,
# its number in the stamp, and the bytes a line is aimed at (0: the long line's two lines).
SHAPES = {
    "lf": ("typical", "typical", 0, 100),
    "4byte": ("4-byte lines", "4byte", 1, 4),
    "19byte": ("19-byte lines", "19byte", 2, 19),
    "empty": ("empty lines", "empty", 3, 1),
    "1000fields": ("1,000 fields a line", "1000fields", 4, 2000),
    "longline": ("one long line", "longline", 5, 0),
    "greek-cyrillic": ("half Greek and Cyrillic", "greek-cyrillic", 6, 133),
    "cjk": ("CJK", "cjk", 7, 106),
}
FORMS = {"lf": (0, "UTF-8, LF"), "crlf": (1, "UTF-8, CR LF"), "utf16le": (2, "UTF-16 LE, BOM"),
         "repair": (3, "UTF-8, BOM, one invalid byte"), "cp1252": (4, "Windows-1252")}
# The forms whose text is UTF-8 on disk as it is held; the others are decoded into text of
# their own (UTF-16 in place, a repaired or decoded copy).
UTF8_FORMS = ("lf", "crlf")
SIZES = (10**8, 10**9)
LF_100MB = "zelk-100mb-lf.csv"  # pandas' file
TYPICAL = (LF_100MB, "zelk-1gb-lf.csv")
VIEW_FILE = "zelk-100mb-empty.csv"  # the largest grid: 100,000,001 rows
WINDOWS_FILES = (LF_100MB, "zelk-1gb-lf.csv")


def data_file(shape, size, form="lf"):
    report_name, generator, number, line_bytes = SHAPES[shape]
    length = size - len("a,b,c") - 2 if shape == "longline" else 0
    size_name = f"{size // 10**9}gb" if size >= 10**9 else f"{size // 10**6}mb"
    kind = report_name + (f", {FORMS[form][1]}" if shape == "lf" else "")
    return {
        "name": f"zelk-{size_name}-{shape if form == 'lf' else form}.csv",
        "kind": kind,
        "label": f"{kind}, {size_name[:-2]} {size_name[-2:].upper()}",
        "lines": size // line_bytes if line_bytes else 2,
        "form": form,
        "generator": f"{generator}:{length}" if length else generator,
        "stamp": {"version": GENERATOR_VERSION, "shape": number, "longline": length,
                  "form": FORMS[form][0]},
    }


def all_files():
    files = [data_file("lf", 10**7)]
    for size in SIZES:
        files += [data_file("lf", size, form) for form in FORMS]
        files += [data_file(shape, size) for shape in SHAPES if shape != "lf"]
    return files


LABELS = {file["name"]: file["label"] for file in all_files()}


# -- The input ------------------------------------------------------------------------------


def stamp(file):
    return dict(file["stamp"], lines=file["lines"])


def written(folder, file):
    """Whether the file holds what this generator writes, by the stamp beside it."""
    try:
        values = dict(line.split() for line in (folder / f"{file['name']}.stamp").open())
        size = (folder / file["name"]).stat().st_size
    except (OSError, ValueError):
        return False
    expected = dict(stamp(file), bytes=size)
    return all(int(values.get(key, -1)) == value for key, value in expected.items())


def generate(folder, files, generator):
    """Writes the files not written yet; those of one shape and line count in one pass."""
    groups = {}
    for file in files:
        if not written(folder, file):
            groups.setdefault((file["generator"], file["lines"]), []).append(file)
    for (shape, lines), group in groups.items():
        print(f"writing {', '.join(file['name'] for file in group)}", file=sys.stderr)
        outputs = [f"{file['form']}={folder / file['name']}" for file in group]
        subprocess.run([generator, shape, str(lines), *outputs], check=True)
        for file in group:
            values = dict(stamp(file), bytes=(folder / file["name"]).stat().st_size)
            text = "".join(f"{key} {value}\n" for key, value in values.items())
            (folder / f"{file['name']}.stamp").write_text(text)


# -- Measuring ------------------------------------------------------------------------------


def place(path, driver, hard):
    """Makes the file the driver's zelk.csv: a symbolic link, or for Wine a hard link."""
    target = Path(driver).parent / "zelk.csv"
    target.unlink(missing_ok=True)
    (os.link if hard else os.symlink)(path, target)


def hyperfine(commands, runs, out):
    """Runs the named commands under hyperfine; returns each one's wall-clock seconds."""
    # -i: a failing command does not stop the others; its missing figures are reported.
    arguments = ["hyperfine", "-N", "-i", "--style", "basic", "--runs", str(runs),
                 "--export-json", str(out)]
    for name, command in commands:
        arguments += ["-n", name, command]
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
    return {each["command"]: each["times"] for each in json.loads(out.read_text())["results"]}


def measure(file, options, tools):
    """Every whole command on the file, options.runs times each, and the drivers' figures."""
    path = options.data / file["name"]
    with path.open("rb") as whole:  # in the page cache for every reader alike
        while whole.read(1 << 24):
            pass
    stem = options.results / file["name"].removesuffix(".csv")
    # Wine is the one on the path unless ZELK_WINE names it.
    press, wine = tools["press"], f"{os.environ.get('ZELK_WINE', 'wine')} {tools.get('wine')}"
    place(path, press, hard=False)
    commands = [("wc", f"wc -l {path}"), ("floor", f"{tools['floor']} {path}"),
                ("read", f"{press} --read --json {stem}.read.jsonl")]
    # What the bars divide, run in turns rather than each N times in a row, so that the load
    # of a shared machine weighs on both sides of a ratio alike.
    turns = [("limit", f"{tools['limit']} {path} --json {stem}.limit.jsonl"),
             ("press", f"{press} --json {stem}.press.jsonl")]
    # The command run as a click runs it but without the mouse's events, against its handler
    # called alone: they differ only by keeping the window alive. That costs a few per cent at
    # most, while the time to hand a process fresh memory varies many times over from one
    # process to the next: the pair gets turns of its own, more of them, and is judged on the
    # fastest run of each side, since what the machine adds to a run only ever lengthens it.
    pair = [("kept", f"{press} --kept --json {stem}.kept.jsonl"),
            ("unkept", f"{press} --unkept --json {stem}.unkept.jsonl")]
    pair = pair if file["name"] in TYPICAL else []
    if tools.get("wine") and file["name"] in WINDOWS_FILES:
        place(path, tools["wine"], hard=True)
        commands.append(("wine-read", f"{wine} --read --json {stem}.wine-read.jsonl"))
        turns += [("wine-press", f"{wine} --json {stem}.wine-press.jsonl"),
                  ("small-press", f"{press} --small-pages --json {stem}.small-press.jsonl")]
    if options.pandas and file["name"] == LF_100MB:
        commands.append(("pandas", f"/usr/bin/python3 {__file__} --pandas {path} "
                                   f"{stem}.pandas.jsonl"))
    print(f"measuring {file['label']}: {', '.join(name for name, _ in commands + turns + pair)}",
          file=sys.stderr)
    logged = [name for name, _ in commands[2:] + turns + pair]
    for name in logged:
        Path(f"{stem}.{name}.jsonl").unlink(missing_ok=True)
    result = {"file": file, "bytes": path.stat().st_size, "text_bytes": text_bytes(path, file),
              "whole": hyperfine(commands, options.runs, Path(f"{stem}.hyperfine.json"))}
    def forget(named):
        for name, _ in named:
            Path(f"{stem}.{name}.jsonl").unlink(missing_ok=True)
    # The limit's own work, its figures thrown away: memory of the file's size in huge pages,
    # taken and let go.
    settle = f"{tools['limit']} {path}"
    result["whole"].update(in_turns(turns, options.runs, lambda: forget(turns), settle))
    if pair:
        result["whole"].update(
            in_turns(pair, PAIR_RUNS * options.runs, lambda: forget(pair), settle))
    for name in logged:
        lines = Path(f"{stem}.{name}.jsonl")
        result[name] = [json.loads(line) for line in lines.open()] if lines.exists() else []
    result["problems"] = problems(result)
    return result


def text_bytes(path, file):
    """The bytes of the text a press holds besides the file's: for UTF-8 on disk none, for the
    other forms their text as the program decodes it (UTF-16 in place of the file; the repaired
    or the decoded UTF-8)."""
    size = path.stat().st_size
    if file["form"] == "utf16le":
        return size - 2
    if file["form"] == "repair":
        return size - 3 + 2  # the mark dropped; the invalid byte becomes three, U+FFFD
    if file["form"] == "cp1252":
        total = 0
        with path.open("rb") as data:
            while chunk := data.read(1 << 24):
                total += len(chunk.decode("cp1252", "replace").encode("utf-8"))
        return total
    return 0


def in_turns(commands, runs, forget_warm_up, settle):
    """Runs the named commands one after another, runs times round, after one round that is
    not counted (as hyperfine's warm-up), after which forget_warm_up() is called to drop what
    that round logged; returns each one's wall-clock seconds. Each round starts one command
    further on. Before each command the settle command runs, unmeasured: a process that comes
    after one which let go of much memory, or held it in small pages, finds the kernel still
    putting it in order (compacting it into huge pages), and pays for that. Rotating the
    rounds does not spread that cost, since each command keeps the one before it (the limit
    always came after the press on small pages, and ran up to 30 times slower than after the
    press); settling first puts every command after the same one."""
    times = {name: [] for name, _ in commands}
    for round_number in range(runs + 1):
        if round_number == 1:
            forget_warm_up()
        start_at = round_number % len(commands)
        for name, command in commands[start_at:] + commands[:start_at]:
            subprocess.run(settle.split(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            start = time.perf_counter()
            done = subprocess.run(command.split(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            if round_number > 0 and done.returncode == 0:
                times[name].append(time.perf_counter() - start)
    return times


def problems(result):
    """What went wrong with the file's presses; empty when every check held."""
    found = set()
    if len(result.get("limit", [])) != len(result["whole"].get("limit", [])):
        found.add("limit: a run printed no figures")
    for run in result.get("limit", []):
        if run["bytes"] != result["bytes"]:
            found.add(f"limit: read {run['bytes']} bytes of {result['bytes']}")
    for side in ("press", "kept", "unkept", "wine-press", "small-press"):
        if side not in result["whole"]:
            continue
        if len(result[side]) != len(result["whole"][side]):
            found.add(f"{side}: a run printed no figures")
        for run in result[side]:
            if (run["rows"], run["cols"], run["fixed_rows"]) != (result["file"]["lines"] + 1, 11, 1):
                found.add(f"{side}: a grid of {run['rows']} rows, {run['cols']} columns, "
                          f"{run['fixed_rows']} fixed")
            elif run["paints"] < 1:
                found.add(f"{side}: no repaint after the press")
    return sorted(found)


def stages(file, options, tools):
    """Google Benchmark's medians on the file, in seconds by benchmark; None where one failed."""
    out = options.results / (file["name"].removesuffix(".csv") + ".stages.json")
    print(f"timing the stages on {file['label']}", file=sys.stderr)
    # The huge cell's steps load a file of their own, once: beside the largest grid only.
    only = [] if file["name"] == VIEW_FILE else [
        "--benchmark_filter=^(read|load|fit|view|scroll|ctrl_end|drag|select_all)/"]
    subprocess.run([tools["stages"], *only, f"--benchmark_repetitions={options.runs}",
                    "--benchmark_min_time=0.2", f"--benchmark_out={out}",
                    "--benchmark_out_format=json", str(options.data / file["name"])],
                   check=True, stdout=subprocess.DEVNULL)
    runs = {}  # each repetition's mean time per iteration, in ms
    for entry in json.loads(out.read_text())["benchmarks"]:
        if entry.get("run_type") == "iteration":
            time_ms = None if entry.get("error_occurred") else entry["real_time"]
            runs.setdefault(entry["run_name"].split("/")[0], []).append(time_ms)
    return {name: None if None in times else median(times) / 1e3 for name, times in runs.items()}


def pandas_read(path, out):
    """pandas' read of the file, in this process; its time appended to out as JSON."""
    import pandas

    start = time.perf_counter()
    frame = pandas.read_csv(path, header=None, dtype=str, keep_default_na=False)
    with open(out, "a") as lines:
        print(json.dumps({"read_s": time.perf_counter() - start, "rows": len(frame)}),
              file=lines)


# -- Figures and bars -----------------------------------------------------------------------


def median(values):
    return statistics.median(values) if values else NAN


def fig(result, side, key, field=None):
    """The median of a driver's figure over the runs; NaN when not measured."""
    runs = result.get(side, []) if result else []
    return median([run[key][field] if field else run[key] for run in runs])


def whole(result, name):
    return median(result["whole"].get(name, [])) if result else NAN


def num(value, digits=2):
    return "–" if value != value else f"{value:,.{digits}f}"


def sec(value):
    return "–" if value != value else f"{value:.3f} s" if value < 10 else f"{value:.2f} s"


def verdict(value, limit, strict=False):
    if value != value:
        return "not measured"
    return "pass" if (value < limit if strict else value <= limit) else "FAIL"


def bars(measured, view):
    """Every bar and every figure shown for information on the files measured: (file, what,
    measured, bar, verdict, short name); the short name is None for information."""
    sound = {name: r for name, r in measured.items() if not r["problems"]}
    rows = []

    def ratio(name, what, value, against, against_name, limit, short=True):
        rows.append((name, what,
                     f"{num(value / against)} × ({sec(value)}; {against_name} {sec(against)})",
                     f"≤ {limit} ×" if limit else "none",
                     verdict(value / against, limit) if limit else
                     ("information" if value == value and against == against else "not measured"),
                     (f"{what} ≤ {limit} ×" if short else None) if limit else None))

    def memory(name, what, value, limit, limit_text, shown, short):
        rows.append((name, f"{what} (≤ {limit_text})", shown, f"≤ {num(limit / MB, 0)} MB",
                     verdict(value, limit), f"{short} ≤ {num(limit / MB, 0)} MB"))

    for name in LABELS:
        if name == "zelk-10mb-lf.csv":
            continue
        r = sound.get(name)
        press, limit = fig(r, "press", "press_s"), fig(r, "limit", "limit_s")
        ratio(name, "press / limit", press, limit, "limit", 2 if name in TYPICAL else 3)
    for size in ("100mb", "1gb"):
        name, plain = f"zelk-{size}-repair.csv", f"zelk-{size}-lf.csv"
        ratio(name, "press / typical LF press", fig(sound.get(name), "press", "press_s"),
              fig(sound.get(plain), "press", "press_s"), "LF press", 1.5)
        for form in ("crlf", "utf16le"):
            name = f"zelk-{size}-{form}.csv"
            ratio(name, "press / typical LF press", fig(sound.get(name), "press", "press_s"),
                  fig(sound.get(plain), "press", "press_s"), "LF press", None)
    for name in TYPICAL:
        r = sound.get(name)
        kept = [run["press_s"] for run in r.get("kept", [])] if r else []
        unkept = [run["press_s"] for run in r.get("unkept", [])] if r else []
        fastest = min(kept) / min(unkept) if kept and unkept else NAN
        paired = median([a / b for a, b in zip(kept, unkept)])
        rows.append((name, "press keeping the window alive / without, the fastest of each",
                     f"{num(fastest)} × ({sec(min(kept) if kept else NAN)}; without "
                     f"{sec(min(unkept) if unkept else NAN)}; {len(kept)} rounds, the median of "
                     f"their ratios {num(paired)} ×)", "≤ 1.03 ×", verdict(fastest, 1.03),
                     "keeping the window alive ≤ 1.03 ×"))
        quiet = fig(sound.get(name), "press", "longest_quiet_s") * 1e3
        rows.append((name, "longest the window took no message during the press",
                     f"{num(quiet, 1)} ms", "< 100 ms" if name != LF_100MB else "none",
                     verdict(quiet, 100, strict=True) if name != LF_100MB else "information",
                     "no message for < 100 ms" if name != LF_100MB else None))
    for name in LABELS:
        if name == "zelk-10mb-lf.csv":
            continue
        r = sound.get(name)
        ratio(name, "press / old read floor (one thread, small pages, whole command)",
              fig(r, "press", "press_s"), whole(r, "floor"), "read floor", None)
    pandas = median([run["read_s"] for run in sound.get(LF_100MB, {}).get("pandas", [])])
    ratio(LF_100MB, "press / pandas read_csv", fig(sound.get(LF_100MB), "press", "press_s"),
          pandas, "pandas", None)
    for name in LABELS:
        if name == "zelk-10mb-lf.csv" or name not in measured:
            continue
        peak, size = fig(sound.get(name), "press", "peak_bytes"), measured[name]["bytes"]
        text = measured[name]["text_bytes"]
        shown = f"{num(peak / MB, 0)} MB, {num(peak / size)} × the file ({num(size / MB, 0)} MB)"
        if measured[name]["file"]["form"] in UTF8_FORMS:
            memory(name, "peak RSS", peak, 1.3 * size + 64 * MB, "1.3 × file + 64 MB", shown, "RSS")
        else:
            memory(name, "peak RSS", peak, size + text + 64 * MB,
                   f"file + its text ({num(text / MB, 0)} MB) + 64 MB", shown, "RSS")
    for key, what, limit in (("scroll", "scroll to the last row", 50), ("ctrl_end", "Ctrl+End", 50),
                             ("drag", "drag a column border", 50), ("select_all", "Ctrl+A", 50),
                             ("huge_cell_step", "a key step by a 100,000,000-character cell",
                              100)):
        value = NAN if view.get(key) is None else view[key] * 1e3
        rows.append((VIEW_FILE, what, f"{num(value, 1)} ms", f"< {limit} ms",
                     verdict(value, limit, strict=True), f"{what} < {limit} ms"))
    for name in WINDOWS_FILES:
        r = sound.get(name)
        linux, windows, small = (fig(r, side, "press_s")
                                 for side in ("press", "wine-press", "small-press"))
        ratio(name, "Windows press under Wine / Linux press on small pages", windows, small,
              "Linux on small pages", 1.3)
        rows[-1] = rows[-1][:5] + ("Windows press ≤ 1.3 × Linux on small pages",)
        ratio(name, "Windows press under Wine / Linux press", windows, linux, "Linux", None)
        idle = fig(r, "wine-press", "idle_bytes")
        grown = fig(r, "wine-press", "peak_bytes") - idle
        size = measured[name]["bytes"] if name in measured else NAN
        memory(name, "Windows peak working set above the idle program's", grown,
               1.3 * size + 64 * MB, "1.3 × file + 64 MB",
               f"{num(grown / MB, 0)} MB over {num(idle / MB, 0)} MB", "Windows growth")
    return [row for row in rows if row[0] in measured]


def summary(bar_rows, results):
    """The last line of the report: whether every bar passed, and which did not."""
    judged = [row for row in bar_rows if row[5]]
    failed = [f"{LABELS[row[0]]}: {row[5]} ({row[4]})" for row in judged if row[4] != "pass"]
    failed += [f"{LABELS[name]}: {problem}" for name, r in results.items()
               for problem in r["problems"]]
    if not failed:
        return f"Every bar passed ({len(judged)} bars)."
    return f"Bars not passed: {len(failed)} of {len(judged)}: " + "; ".join(failed) + "."


# -- The report -----------------------------------------------------------------------------


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def spread(values):
    return f"{sec(median(values))} ({min(values):.3f}–{max(values):.3f})" if values else "–"


def report(results, stage_figures, runs, machine, commit):
    """The report in Markdown, its last line the summary; and whether every bar passed."""
    bar_rows = bars(results, stage_figures.get(VIEW_FILE, {}))
    files, sides, commands = [], [], []

    def against(value, limit):
        return f"{sec(value)} ({num(value / limit)} ×)"

    for name, r in results.items():
        press, peak, limit = (fig(r, "press", "press_s"), fig(r, "press", "peak_bytes"),
                              fig(r, "limit", "limit_s"))
        verdicts = "; ".join(f"{row[5]}: {row[4]}" for row in bar_rows if row[0] == name and row[5])
        files.append((LABELS[name], f"{num(r['bytes'] / MB, 1)} MB", f"{r['file']['lines']:,}",
                      sec(limit), against(press, limit),
                      against(fig(r, "press", "stages", "load_s"), limit),
                      against(fig(r, "press", "stages", "read_s"), limit),
                      against(fig(r, "press", "stages", "fit_s"), limit),
                      sec(fig(r, "press", "stages", "view_s")),
                      f"{num(peak / MB, 0)} MB ({num(peak / r['bytes'])} ×)",
                      "; ".join(r["problems"]) or verdicts or "–"))
        for side, read, system in (("press", "read", "Linux"),
                                   ("small-press", None, "Linux on small pages"),
                                   ("wine-press", "wine-read", "Windows under Wine")):
            if r.get(side) and name in WINDOWS_FILES:
                idle, peak = fig(r, side, "idle_bytes"), fig(r, side, "peak_bytes")
                sides.append((LABELS[name], system, sec(fig(r, side, "press_s")),
                              sec(fig(r, side, "stages", "load_s")),
                              sec(fig(r, side, "stages", "read_s")),
                              sec(fig(r, read, "read_s") if read else NAN),
                              sec(fig(r, side, "stages", "fit_s")),
                              sec(fig(r, side, "stages", "view_s")),
                              f"{sec(fig(r, side, 'user_s'))} / {sec(fig(r, side, 'system_s'))}",
                              f"{num(idle / MB, 0)} MB", f"{num((peak - idle) / MB, 0)} MB"))
        commands.append((LABELS[name], *(spread(r["whole"].get(command, [])) for command in
                                         ("wc", "limit", "floor", "press", "read", "small-press",
                                          "wine-press", "pandas"))))
    text = (f"Measured {datetime.date.today()} at {commit} on {machine}; medians of {runs} runs; "
            "MB = 10^6 bytes. The limit: the file read with pread into memory of its size "
            "advised for huge pages, one share a core, and its line feeds counted on each core, "
            "timed in its process as the press is.\n\n## The bars\n\n"
            + table(("file", "what", "measured", "bar", "result"),
                    [(LABELS[row[0]], *row[1:5]) for row in bar_rows])
            + "\n## The files: the press's stages against the limit (the drivers' figures)\n\n"
            + table(("file", "size", "lines", "limit", "press", "loading",
                     "of which read, decode, split", "fitting", "view and repaint",
                     "peak RSS (× file)", "bars"), files))
    if sides:
        text += ("\n## Linux and Windows, stage by stage\n\n"
                 + table(("file", "system", "press", "loading", "of which read, decode, split",
                          "the same alone", "fitting", "view and repaint", "CPU user / kernel",
                          "idle memory", "peak above idle"), sides))
    text += ("\n## Whole commands (hyperfine: median and range)\n\n"
             + table(("file", "wc -l", "limit command", "old read floor", "press command",
                      "read command", "press command on small pages", "Windows press command",
                      "pandas command"), commands))
    if stage_figures:
        keys = ("read", "load", "fit", "view", "scroll", "ctrl_end", "drag")
        rows = [(LABELS[name], *("failed" if figures.get(key) is None
                                 else f"{num(figures[key] * 1e3, 1)} ms" for key in keys))
                for name, figures in stage_figures.items()]
        text += ("\n## Stages in one warm process (Google Benchmark medians)\n\n"
                 + table(("file", "read, decode, split", "loading (read included)", "fitting",
                          "view and repaint", "scroll to the last row", "Ctrl+End",
                          "column drag"), rows))
    last = summary(bar_rows, results)
    return text + "\n" + last + "\n", last.startswith("Every bar passed")


def cpu_use():
    """The machine's busy and stolen CPU seconds so far, and those of the benchmark's own."""
    fields = [float(field) for field in open("/proc/stat").readline().split()[1:]]
    tick = os.sysconf("SC_CLK_TCK")
    ours = sum(getattr(resource.getrusage(who), part)
               for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN)
               for part in ("ru_utime", "ru_stime"))
    for pid in os.environ.get("ZELK_BENCH_HELPERS", "").split():  # the Wine server, the display
        try:
            stat = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            ours += (float(stat[11]) + float(stat[12])) / tick
        except OSError:
            pass
    busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6]
    return busy / tick, ours, fields[7] / tick


def machine_line(load, start, end, seconds):
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                if line.startswith("model name")), "unknown CPU")
    memory = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") / 2**30
    others = max(0.0, (end[0] - start[0]) - (end[1] - start[1])) / seconds
    return (f"{os.cpu_count()} cores ({cpu}), {memory:.0f} GiB; load average {load:.2f} at "
            f"start; other programs used {others:.2f} cores during the run (steal "
            f"{(end[2] - start[2]) / seconds:.2f})")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--pandas":
        return pandas_read(sys.argv[2], sys.argv[3])
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=3, help="runs of each command (default 3)")
    parser.add_argument("--only", action="append", default=[], metavar="NAME-PART",
                        help="only the files whose name contains NAME-PART; may be repeated")
    parser.add_argument("--list", action="store_true", help="lists the chosen files and ends")
    parser.add_argument("--markdown", metavar="FILE", help="also writes the report to FILE")
    parser.add_argument("--no-pandas", dest="pandas", action="store_false",
                        help="leaves pandas out")
    parser.add_argument("--no-stages", dest="stage_bench", action="store_false",
                        help="leaves out Google Benchmark's stages and the view")
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench",
                        help="the benchmark's build folder")
    parser.add_argument("--windows", type=Path, help="the Windows press driver, run under Wine")
    options = parser.parse_args()
    options.data, options.results = options.build / "data", options.build / "results"
    files = [file for file in all_files()
             if not options.only or any(part in file["name"] for part in options.only)]
    if not files:
        sys.exit("bench: no file's name contains what --only gives")
    if options.list:
        for file in files:
            print(f"{file['name']:32} {file['label']:42} {file['lines']:>13,} lines"
                  + ("" if written(options.data, file) else "  (not written yet)"))
        return 0
    tools = {name: str(options.build / "bench" / f"zelk_{name}")
             for name in ("press", "stages", "read_floor", "generate", "limit")}
    tools["floor"] = tools["read_floor"]
    if options.windows:
        tools["wine"] = str(options.windows)
    os.environ.setdefault("FONTCONFIG_FILE", str(ROOT / "tests/fonts.conf"))
    if options.pandas and subprocess.run(["/usr/bin/python3", "-c", "import pandas"],
                                         stderr=subprocess.DEVNULL).returncode != 0:
        print("pandas is not installed (python3-pandas): left out", file=sys.stderr)
        options.pandas = False
    options.data.mkdir(parents=True, exist_ok=True)
    options.results.mkdir(exist_ok=True)
    generate(options.data, files, tools["generate"])

    load, start, began = os.getloadavg()[0], cpu_use(), time.monotonic()
    results = {file["name"]: measure(file, options, tools) for file in files}
    stage_figures = {}
    if options.stage_bench:
        stage_figures = {file["name"]: stages(file, options, tools) for file in files
                         if file["name"].endswith("-lf.csv") or file["name"] == VIEW_FILE}
    machine = machine_line(load, start, cpu_use(), time.monotonic() - began)
    commit = subprocess.run(["git", "-C", str(ROOT), "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    text, passed = report(results, stage_figures, options.runs, machine, commit)
    if options.markdown:
        Path(options.markdown).write_text(text)
    print("\n" + text, end="")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
