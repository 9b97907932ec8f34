#!/usr/bin/python3
"""Checks a screenshot of the filled window: SCREENSHOT DPI TEXT_CELLS [LARGER] [--same-end].

Finds the grid's rows (between runs of one colour across a quarter of the width or more) and
its column lines (the commonest colour that is neither white nor dark), the cells between them, and the text in each cell (its dark pixels). Every text must show whole: not cut off at
the top or bottom of its row, ending short of its column's right line, and ending in the tall
letter every text of the test's data file ends in, not in the low ellipsis Qt puts where a
column is too narrow for a text. Exactly TEXT_CELLS cells must hold text. With LARGER, a
screenshot of the same data at a larger size, no text may fall into more pieces (strokes that
touch) than there, give or take one: a letter that loses a stroke falls apart. (Fewer pieces
are fine: at a smaller size more letters touch.) With --same-end, every text of the data file
ends in a space and one letter, drawn alike wherever it stands: the ink after each text's last
blank column must be that letter, the same in every cell. The grid clips a text too wide for
its column rather than elide it, and the cut may fall in a gap between letters, leaving a text
that ends short of the line in another letter. Only the Python standard library and
ImageMagick's convert are used."""

import collections
import subprocess
import sys

DARK = 140  # text: a grey level below this
# A stroke's pixels: any channel below this. ClearType draws thin strokes in colour, and the
# mean of a coloured pixel may be lighter than DARK.
STROKE = 170


def read_image(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    rows = [[tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def bands(flags):
    """Runs of consecutive true entries as (first, last) pairs."""
    runs, start = [], None
    for index, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = index
        elif not flag and start is not None:
            runs.append((start, index - 1))
            start = None
    return runs


def longest_run(values):
    """The longest run of one colour that is not white."""
    best = current = 0
    for index, value in enumerate(values):
        current = current + 1 if index and value == values[index - 1] else 1
        if sum(value) < 3 * 250:
            best = max(best, current)
    return best


def pieces(ink):
    """How many groups of touching pixels (diagonals included) the pixels fall into."""
    left, count = set(ink), 0
    while left:
        count += 1
        stack = [left.pop()]
        while stack:
            x, y = stack.pop()
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in left:
                    left.remove(near)
                    stack.append(near)
    return count


def texts(path):
    """The cells that hold text, row by row: (where, top, bottom, right, the text's dark pixels,
    its strokes' pixels)."""
    width, height, image = read_image(path)
    grey = lambda p: sum(p) / 3
    colours = collections.Counter(p for row in image for p in row[::3]
                                  if DARK <= grey(p) < 235)
    line = colours.most_common(1)[0][0]
    # Rows are parted by lines, or by the fixed row's border, that span the grid's shown
    # columns; no text has runs of one colour that long.
    across = [longest_run(row) >= width // 4 for row in image]
    horizontal = bands(across)
    found = []
    for (_, above), (below, _) in zip(horizontal, horizontal[1:]):
        top, bottom = above + 1, below - 1
        if bottom - top < 4:
            continue
        # Column lines, looked for in the row's lowest third only: the first row may have no
        # line of its own above it, where the fixed row above is drawn without one.
        low = range(bottom - (bottom - top) // 3, bottom + 1)
        down = [sum(image[y][x] == line for y in low) >= len(low) * 0.9 for x in range(width)]
        edges = [-1] + [first for first, _ in bands(down)]
        lasts = [-1] + [last for _, last in bands(down)]
        for left_line_end, right_line in zip(lasts, edges[1:]):
            left, right = left_line_end + 1, right_line - 1
            ink = [(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)
                   if grey(image[y][x]) < DARK]
            strokes = [(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)
                       if min(image[y][x]) < STROKE]
            if ink:
                found.append((f"cell at x {left}..{right}, y {top}..{bottom}", top, bottom,
                              right, ink, strokes))
    print(f"{path}: grid line colour {line}, {len(horizontal)} row borders, "
          f"{len(found)} cells with text")
    return found


def last_mark(ink):
    """The text's pixels right of its last blank column, placed at their own top left."""
    columns = {x for x, _ in ink}
    first = max(columns)
    while first - 1 in columns:
        first -= 1
    mark = [(x, y) for x, y in ink if x >= first]
    top = min(y for _, y in mark)
    return frozenset((x - first, y - top) for x, y in mark)


def main():
    same_end = "--same-end" in sys.argv
    if same_end:
        sys.argv.remove("--same-end")
    path, dpi, wanted_cells = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    print(f"at {dpi} dpi:")
    cells = texts(path)
    problems = []
    for where, top, bottom, right, ink, _ in cells:
        xs, ys = [x for x, _ in ink], [y for _, y in ink]
        if min(ys) <= top or max(ys) >= bottom:
            problems.append(f"{where}: the text touches the row's edge")
        if max(xs) >= right:
            problems.append(f"{where}: the text reaches the column's line")
        end = [y for x, y in ink if x >= max(xs) - 1]
        if max(end) - min(end) + 1 < (max(ys) - min(ys) + 1) / 2:
            problems.append(f"{where}: the text ends low, in an ellipsis")
    if len(cells) != wanted_cells:
        problems.append(f"{len(cells)} cells with text, not {wanted_cells}")
    if same_end and cells:
        marks = [last_mark(ink) for *_, ink, _ in cells]
        common = collections.Counter(marks).most_common(1)[0][0]
        for (where, *_), mark in zip(cells, marks):
            if mark != common:
                problems.append(f"{where}: the text ends in another letter than the others: "
                                "cut short")
    if len(sys.argv) > 4:
        larger = texts(sys.argv[4])
        if len(larger) != len(cells):
            problems.append(f"{len(larger)} cells with text in {sys.argv[4]}")
        for (where, *_, strokes), (*_, larger_strokes) in zip(cells, larger):
            here, there = pieces(strokes), pieces(larger_strokes)
            if here > there + 1:
                problems.append(f"{where}: the text falls into {here} pieces, against {there} "
                                f"in {sys.argv[4]}: letters lost strokes")
    for problem in problems:
        print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
