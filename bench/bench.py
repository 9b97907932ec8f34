#!/usr/bin/env python3
"""Measures the Fill Grid press on generated files against the project's bars.

hyperfine runs every whole command (wc -l, the read floor, the press driver, the driver's read
stage, pandas, and the Windows driver under Wine); the drivers append their own figures as JSON
lines; Google Benchmark times the stages in one warm process. The bars are judged on medians.
scripts/bench.sh builds everything and runs this; docs/performance.md explains the figures.
"""
import argparse, datetime, json, os, resource, statistics, subprocess, sys, time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MB = 1e6
# Changing what the generator writes must change this, so that older files are written anew.
GENERATOR_VERSION = 1
# Shape: (name in the report, generator's name, number in the stamp, bytes a line aimed at).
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
FORMS = {"lf": (0, "UTF-8, LF"), "crlf": (1, "UTF-8, CR LF"), "utf16le": (2, "UTF-16 LE, BOM")}
VIEW_FILE = "zelk-100mb-empty.csv"  # the largest grid: 100,000,001 rows
WINDOWS_FILES = ("zelk-100mb-lf.csv", "zelk-1gb-lf.csv")
PANDAS_FILE = "zelk-100mb-lf.csv"


def data_file(shape, size, form="lf"):
    name, generator, number, line_bytes = SHAPES[shape]
    lines = size // line_bytes if line_bytes else 2
    length = size - len("a,b,c") - 2 if shape == "longline" else 0
    size_name = f"{size // 10**9}gb" if size >= 10**9 else f"{size // 10**6}mb"
    kind = name + (f", {FORMS[form][1]}" if shape == "lf" else "")
    return {"name": f"zelk-{size_name}-{form if form != 'lf' else shape}.csv", "kind": kind,
            "label": f"{kind}, {size_name.upper()[:-2]} {size_name[-2:].upper()}",
            "lines": lines, "length": length, "form": form, "stamp_shape": number,
            "generator": f"{generator}:{length}" if length else generator}


def all_files():
    files = [data_file("lf", 10**7), data_file("lf", 10**8), data_file("lf", 10**8, "crlf"),
             data_file("lf", 10**8, "utf16le")]
    files += [data_file(shape, 10**8) for shape in SHAPES if shape != "lf"]
    return files + [data_file(shape, 10**9) for shape in ("lf", "4byte", "19byte", "empty")]


def stamp(file):
    return {"version": GENERATOR_VERSION, "shape": file["stamp_shape"], "lines": file["lines"],
            "longline": file["length"], "form": FORMS[file["form"]][0]}


def written(folder, file):
    """Whether the file holds what this generator writes, by the stamp beside it."""
    path = folder / file["name"]
    try:
        values = dict(line.split() for line in (folder / (file["name"] + ".stamp")).open())
    except (OSError, ValueError):
        return False
    return (all(int(values.get(key, -1)) == value for key, value in stamp(file).items())
            and int(values.get("bytes", -1)) == path.stat().st_size)


def generate(folder, files, generator):
    """Writes the files not written yet; those of one shape and line count in one pass."""
    groups = {}
    for file in files:
        if not written(folder, file):
            groups.setdefault((file["generator"], file["lines"]), []).append(file)
    for (shape, lines), group in groups.items():
        print(f"writing {', '.join(f['name'] for f in group)}", file=sys.stderr)
        subprocess.run([generator, shape, str(lines)] +
                       [f"{f['form']}={folder / f['name']}" for f in group], check=True)
        for file in group:
            values = dict(stamp(file), bytes=(folder / file["name"]).stat().st_size)
            (folder / (file["name"] + ".stamp")).write_text(
                "".join(f"{key} {value}\n" for key, value in values.items()))


def place(file_path, driver, link):
    """Makes the file the driver's zelk.csv: a symbolic link, or a hard link for Wine."""
    target = Path(driver).parent / "zelk.csv"
    target.unlink(missing_ok=True)
    (os.link if link else os.symlink)(file_path, target)


def json_lines(path):
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def median(values):
    return statistics.median(values) if values else float("nan")


def hyperfine(commands, runs, out):
    """Runs the named commands under hyperfine; returns each one's wall-clock seconds."""
    arguments = ["hyperfine", "-N", "--style", "basic", "--runs", str(runs), "--export-json",
                 str(out)]
    for name, command in commands:
        arguments += ["-n", name, command]
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
    return {result["command"]: result["times"] for result in json.loads(out.read_text())["results"]}


def measure(file, options, tools, out):
    """Every whole command on the file, options.runs times each, and the drivers' figures."""
    path = options.data / file["name"]
    with path.open("rb") as whole:  # in the page cache for every reader alike
        while whole.read(1 << 24):
            pass
    stem = out / file["name"].removesuffix(".csv")
    for suffix in ("press", "read", "wine-press", "wine-read", "pandas"):
        Path(f"{stem}.{suffix}.jsonl").unlink(missing_ok=True)
    place(path, tools["press"], link=False)
    commands = [("wc", f"wc -l {path}"), ("floor", f"{tools['floor']} {path}"),
                ("press", f"{tools['press']} --json {stem}.press.jsonl"),
                ("read", f"{tools['press']} --read --json {stem}.read.jsonl")]
    if tools.get("wine") and file["name"] in WINDOWS_FILES:
        place(path, tools["wine"], link=True)
        commands += [("wine-press", f"{tools['wine64']} {tools['wine']} --json {stem}.wine-press.jsonl"),
                     ("wine-read", f"{tools['wine64']} {tools['wine']} --read --json {stem}.wine-read.jsonl")]
    if options.pandas and file["name"] == PANDAS_FILE:
        commands.append(("pandas", f"/usr/bin/python3 {__file__} --pandas {path} {stem}.pandas.jsonl"))
    print(f"measuring {file['label']}: {', '.join(name for name, _ in commands)}", file=sys.stderr)
    result = {"file": file, "bytes": path.stat().st_size,
              "whole": hyperfine(commands, options.runs, Path(f"{stem}.hyperfine.json"))}
    for name, _ in commands[2:]:
        result[name] = json_lines(Path(f"{stem}.{name}.jsonl"))
    return result


def stages(file, options, tools, out):
    """Google Benchmark's medians of the stages on the file, in seconds by benchmark name."""
    report = out / (file["name"].removesuffix(".csv") + ".stages.json")
    print(f"timing the stages on {file['label']}", file=sys.stderr)
    subprocess.run([tools["stages"], f"--benchmark_repetitions={options.runs}",
                    "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2",
                    f"--benchmark_out={report}", "--benchmark_out_format=json",
                    str(options.data / file["name"])], check=True, stdout=subprocess.DEVNULL)
    figures = {}
    for entry in json.loads(report.read_text())["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            figures[entry["run_name"].split("/")[0]] = None if entry.get("error_occurred") else entry["real_time"] / 1e3
    return figures


def problems(result):
    """What went wrong with the file's measurement; empty when every check held."""
    found = []
    for side in ("press", "wine-press"):
        if side not in result["whole"]:
            continue
        runs = result.get(side, [])
        if len(runs) != len(result["whole"][side]):
            found.append(f"{side}: a run printed no figures")
        for run in runs:
            if (run["rows"], run["cols"], run["fixed_rows"]) != (result["file"]["lines"] + 1, 11, 1):
                found.append(f"{side}: the grid is {run['rows']} × {run['cols']}, not lines + 1 × 11")
            elif run["paints"] < 1:
                found.append(f"{side}: no repaint after the press")
    return sorted(set(found))


# Figures of a measured file, in seconds or bytes; NaN for what was not measured.
def fig(result, side, key, field=None):
    runs = result.get(side, []) if result else []
    return median([run[key][field] if field else run[key] for run in runs])


def whole(result, name):
    return median(result["whole"].get(name, [])) if result else float("nan")


def f(value, digits=2):
    return "–" if value != value else f"{value:,.{digits}f}"


def s(value):
    return "–" if value != value else f"{value:.3f} s" if value < 10 else f"{value:.2f} s"


def verdict(value, limit, strict=False):
    if value != value:
        return "not measured"
    return "pass" if (value < limit if strict else value <= limit) else "FAIL"


def bars(results, view):
    """One row per bar: file, what, measured, bar, verdict."""
    rows = []
    def press_over(name, base_name, base, limit):
        r = results.get(name)
        press, against = fig(r, "press", "press_s"), base(r, results.get(base_name))
        rows.append((name, f"press / {base.__doc__}", f"{f(press / against)} × ({s(press)}; {base.__doc__} {s(against)})",
                     f"≤ {limit} ×", verdict(press / against, limit), f"press ≤ {limit} × {base.__doc__}"))
    def floor(r, _):
        "read floor"
        return whole(r, "floor")
    def wc(r, _):
        "wc -l"
        return whole(r, "wc")
    def lf_press(_, lf):
        "LF press"
        return fig(lf, "press", "press_s")
    def pandas(r, _):
        "pandas read_csv"
        return median([run["read_s"] for run in r.get("pandas", [])]) if r else float("nan")
    press_over("zelk-100mb-lf.csv", None, floor, 1.3)
    press_over("zelk-1gb-lf.csv", None, floor, 1.3)
    press_over("zelk-100mb-lf.csv", None, wc, 12)
    for name in ("zelk-100mb-crlf.csv", "zelk-100mb-utf16le.csv"):
        press_over(name, "zelk-100mb-lf.csv", lf_press, 1.5)
    for file in all_files():
        if "100mb" in file["name"] and file["name"] != "zelk-100mb-lf.csv":
            press_over(file["name"], None, floor, 2.5)
    r = results.get(PANDAS_FILE)
    press, read = fig(r, "press", "press_s"), pandas(r, None)
    rows.append((PANDAS_FILE, "press / pandas read_csv", f"{f(press / read, 3)} × (pandas {s(read)})",
                 "none", "information" if read == read else "not measured", None))
    for file in all_files():
        if file["name"] == "zelk-10mb-lf.csv":
            continue
        r = results.get(file["name"])
        size = r["bytes"] if r else float("nan")
        peak, limit = fig(r, "press", "peak_bytes"), 1.3 * size + 64 * MB
        rows.append((file["name"], "peak RSS (≤ 1.3 × size + 64 MB)",
                     f"{f(peak / MB, 0)} MB, {f(peak / size)} × the file ({f(size / MB, 0)} MB)",
                     f"≤ {f(limit / MB, 0)} MB", verdict(peak, limit), f"RSS ≤ {f(limit / MB, 0)} MB"))
    for key, what in (("scroll", "scroll to the last row"), ("ctrl_end", "Ctrl+End to the last row"),
                      ("drag", "drag a column border")):
        value = view.get(key)
        value = float("nan") if value is None else value * 1e3
        rows.append((VIEW_FILE, what, f"{f(value, 1)} ms", "< 50 ms", verdict(value, 50, strict=True),
                     f"{key.replace('_', '+')} < 50 ms"))
    for name in WINDOWS_FILES:
        r = results.get(name)
        linux, windows = fig(r, "press", "press_s"), fig(r, "wine-press", "press_s")
        rows.append((name, "Windows press under Wine / Linux press",
                     f"{f(windows / linux)} × ({s(windows)} against {s(linux)})", "≤ 2 ×",
                     verdict(windows / linux, 2), "Windows press ≤ 2 × Linux"))
        grown = fig(r, "wine-press", "peak_bytes") - fig(r, "wine-press", "idle_bytes")
        size = r["bytes"] if r else float("nan")
        limit = 1.3 * size + 64 * MB
        rows.append((name, "Windows peak working set above the idle program's",
                     f"{f(grown / MB, 0)} MB over {f(fig(r, 'wine-press', 'idle_bytes') / MB, 0)} MB",
                     f"≤ {f(limit / MB, 0)} MB", verdict(grown, limit), f"Windows growth ≤ {f(limit / MB, 0)} MB"))
    return [row for row in rows if row[0] in results]


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    return "\n".join(lines + ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]) + "\n"


def spread(values):
    return f"{s(median(values))} ({min(values):.3f}–{max(values):.3f})" if values else "–"


def report(results, view, options, machine, commit):
    labels = {file["name"]: file["label"] for file in all_files()}
    bar_rows = bars(results, view)
    files = []
    for name, r in results.items():
        press, peak = fig(r, "press", "press_s"), fig(r, "press", "peak_bytes")
        verdicts = "; ".join(f"{short}: {result}" for file, _, _, _, result, short in bar_rows
                             if file == name and short)
        files.append((r["file"]["kind"], f"{f(r['bytes'] / MB, 1)} MB", f"{r['file']['lines']:,}",
                      f"{f(press / whole(r, 'wc'), 1)} × ({s(press)})",
                      f"{f(press / whole(r, 'floor'))} × ({s(whole(r, 'floor'))})",
                      f"{f(peak / r['bytes'])} × ({f(peak / MB, 0)} MB)",
                      "; ".join(r["problems"]) or verdicts or "–"))
    commands = [(labels[name], *(spread(r["whole"].get(c, [])) for c in
                 ("wc", "floor", "press", "read", "wine-press", "pandas"))) for name, r in results.items()]
    stage_rows = []
    for name, r in results.items():
        for side, read_side, system in (("press", "read", "Linux"), ("wine-press", "wine-read", "Windows under Wine")):
            if not r.get(side):
                continue
            read, load = fig(r, read_side, "read_s"), fig(r, side, "stages", "load_s")
            idle, peak = fig(r, side, "idle_bytes"), fig(r, side, "peak_bytes")
            stage_rows.append((labels[name], system, s(fig(r, side, "press_s")), s(load), s(read),
                               s(fig(r, side, "stages", "fit_s")), s(fig(r, side, "stages", "view_s")),
                               f"{s(fig(r, side, 'user_s'))} / {s(fig(r, side, 'system_s'))}",
                               f"{f(idle / MB, 0)} MB", f"{f((peak - idle) / MB, 0)} MB"))
    bench_rows = [(labels[name], *(f"{f(v * 1e3, 1)} ms" if v is not None else "failed" for v in
                   (g.get(k) for k in ("read", "load", "fit", "view", "scroll", "ctrl_end", "drag"))))
                  for name, g in options.stage_figures.items()]
    text = (f"Measured {datetime.date.today()} at {commit} on {machine}; medians of {options.runs} runs; "
            "MB = 10^6 bytes.\n\n## The bars\n\n"
            + table(("file", "what", "measured", "bar", "result"),
                    [(labels[row[0]], *row[1:5]) for row in bar_rows])
            + "\n## The files\n\n"
            + table(("shape", "size", "lines", "press / wc -l", "press / read floor", "peak RSS / file", "bars"), files)
            + "\n## Linux and Windows, stage by stage (the drivers' figures)\n\n"
            + table(("file", "system", "press", "loading", "read, decode, split alone", "fitting",
                     "view and repaint", "CPU user / kernel", "idle memory", "peak above idle"), stage_rows)
            + "\n## Whole commands (hyperfine: median and range)\n\n"
            + table(("file", "wc -l", "read floor", "press command", "read command",
                     "Windows press command", "pandas command"), commands))
    if bench_rows:
        text += ("\n## Stages in one warm process (Google Benchmark medians)\n\n"
                 + table(("file", "read, decode, split", "loading (read included)", "fitting",
                          "view and repaint", "scroll to the last row", "Ctrl+End", "column drag"), bench_rows))
    return text


def cpu_busy():
    """The machine's busy CPU seconds so far, and those of this program and its children."""
    fields = [float(x) for x in open("/proc/stat").readline().split()[1:]]
    tick = os.sysconf("SC_CLK_TCK")
    ours = sum(getattr(resource.getrusage(who), part) for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN)
               for part in ("ru_utime", "ru_stime"))
    for pid in os.environ.get("ZELK_BENCH_HELPERS", "").split():  # the Wine server, the display
        try:
            ours += sum(float(x) for x in open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[11:13]) / tick
        except OSError:
            pass
    return (fields[0] + fields[1] + fields[2] + fields[5] + fields[6]) / tick, ours, fields[7] / tick


def machine_line(load, start, end, seconds):
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    memory = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") / 2**30
    others = max(0.0, (end[0] - start[0]) - (end[1] - start[1])) / seconds
    return (f"{os.cpu_count()} cores ({cpu}), {memory:.0f} GiB; load average {load:.2f} at start; "
            f"other programs used {others:.2f} cores during the run (steal {(end[2] - start[2]) / seconds:.2f})")


def pandas_read(path, out):
    try:
        import pandas
    except ImportError:
        sys.exit("pandas is not installed (Debian: python3-pandas)")
    start = time.perf_counter()
    frame = pandas.read_csv(path, header=None, dtype=str, keep_default_na=False)
    seconds = time.perf_counter() - start
    with open(out, "a") as lines:
        print(json.dumps({"read_s": seconds, "rows": len(frame),
                          "peak_bytes": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024}), file=lines)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--pandas":
        return pandas_read(sys.argv[2], sys.argv[3])
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=3, help="runs of each command (default 3)")
    parser.add_argument("--only", action="append", default=[], metavar="NAME-PART",
                        help="only the files whose name contains NAME-PART; may be repeated")
    parser.add_argument("--list", action="store_true", help="lists the chosen files and ends")
    parser.add_argument("--markdown", metavar="FILE", help="also writes the report to FILE")
    parser.add_argument("--no-pandas", dest="pandas", action="store_false", help="leaves pandas out")
    parser.add_argument("--no-stages", dest="stage_bench", action="store_false",
                        help="leaves out Google Benchmark's stages and the view")
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--windows", type=Path, help="the Windows press driver, run under Wine")
    options = parser.parse_args()
    options.data = options.build / "data"
    files = [file for file in all_files() if not options.only or any(part in file["name"] for part in options.only)]
    if not files:
        sys.exit("bench: no file's name contains what --only gives")
    if options.list:
        for file in files:
            print(f"{file['name']:32} {file['label']:42} {file['lines']:>13,} lines"
                  + ("" if written(options.data, file) else "  (not written yet)"))
        return 0
    tools = {name: str(options.build / "bench" / f"zelk_{name}") for name in ("press", "stages", "floor", "generate")}
    tools["floor"] = str(options.build / "bench/zelk_read_floor")
    if options.windows:
        tools.update(wine=str(options.windows), wine64="/usr/lib/wine/wine64")
    os.environ.setdefault("FONTCONFIG_FILE", str(ROOT / "tests/fonts.conf"))
    options.data.mkdir(parents=True, exist_ok=True)
    out = options.build / "results"
    out.mkdir(exist_ok=True)
    generate(options.data, files, tools["generate"])

    load, start, began = os.getloadavg()[0], cpu_busy(), time.monotonic()
    results = {}
    for file in files:
        result = measure(file, options, tools, out)
        result["problems"] = problems(result)
        results[file["name"]] = result
    options.stage_figures = {}
    if options.stage_bench:
        for file in files:
            if file["name"].endswith("-lf.csv") or file["name"] == VIEW_FILE:
                options.stage_figures[file["name"]] = stages(file, options, tools, out)
    view = options.stage_figures.get(VIEW_FILE, {})
    machine = machine_line(load, start, cpu_busy(), time.monotonic() - began)
    commit = subprocess.run(["git", "-C", str(ROOT), "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    text = report(results, view, options, machine, commit)
    print("\n" + text)
    if options.markdown:
        Path(options.markdown).write_text(text)
    return 1 if any(r["problems"] for r in results.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
