#!/usr/bin/env python3
"""Writes the benchmark's own grids into bench/grids/.

Open squares (4 x 4, 5 x 5, 6 x 6: every row across, every column down) and
American-style 15 x 15 and 21 x 21 templates ("blocked-", other grids than
the examples' american-15x15 and american-21x21): blocks placed in pairs under
180-degree rotation, the white cells connected, every run at least 3 long,
no run longer than a cap (long runs have almost no words in a dictionary),
and about 17 % blocks.  A fixed seed makes the output the same on every run;
the files are committed, so the benchmark does not depend on this script.

Each template is written in two slot orders: all across runs in reading
order then all down runs by column ("across-down"), and by clue number
("by-number": start cells in reading order, across before down at the same
number, as a printed crossword numbers them).

Two more sets go into folders of their own, so that the main benchmark
does not pick them up by accident:

  fresh/  30 templates made the same way as the 15 x 15 and 21 x 21 above
          (same block counts and run caps): twenty 15 x 15 from seeds
          5001-5020 and ten 21 x 21 from seeds 5101-5110, chosen before
          any measuring: grids nobody has tuned the search on.  Slots
          across-down, as in the standard grids.
  sizes/  "annealed-": American-style templates 15, 21, 31, 45 and 63 squares wide with
          every run 3 to 8 long and about 17 % blocks, slots by number.  The
          block-pair method gets stuck on wide grids with short runs, so
          these come from a local search instead (see annealed()).

With --examples it writes the two large templates of examples/ instead
(examples/american-15x15 and examples/american-21x21, crossword.txt in
clue-number order): no run longer than 8, which leaves enough words for
every slot, and seeds picked so that the program fills each within a
second with the lower-case a-z words of american-english.

Usage: bench/make_grids.py [output folder]   (default: bench/grids)
       bench/make_grids.py --examples

All of it takes about a minute, most of it the 63 x 63 template.
"""

import math
import random
import sys
from collections import deque
from pathlib import Path

MIN_RUN = 3


def runs(white, n):
    """(x, y, length, direction) of every white run of two or more cells,
    and the lengths of all white runs, single cells included."""
    slots, lengths = [], []
    for horizontal in (True, False):
        for line in range(n):
            pos = 0
            while pos < n:
                x, y = (pos, line) if horizontal else (line, pos)
                if not white[y][x]:
                    pos += 1
                    continue
                start = pos
                while pos < n and white[(line if horizontal else pos)][(pos if horizontal else line)]:
                    pos += 1
                length = pos - start
                lengths.append(length)
                sx, sy = (start, line) if horizontal else (line, start)
                slots.append((sx, sy, length, 'h' if horizontal else 'v'))
    return slots, lengths


def connected(white, n):
    cells = [(x, y) for y in range(n) for x in range(n) if white[y][x]]
    if not cells:
        return False
    seen = {cells[0]}
    queue = deque([cells[0]])
    while queue:
        x, y = queue.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < n and 0 <= ny < n and white[ny][nx] and (nx, ny) not in seen:
                seen.add((nx, ny))
                queue.append((nx, ny))
    return len(seen) == len(cells)


def legal(white, n):
    _, lengths = runs(white, n)
    # Single cells count as runs too, so every white cell lies in an across
    # and a down slot: a printed crossword has no unchecked cells.
    return all(length >= MIN_RUN for length in lengths) and connected(white, n)


def american(n, blocks_wanted, max_run, seed):
    """A symmetric template with about blocks_wanted blocks and no run
    longer than max_run, found by adding block pairs at random and undoing
    any pair that breaks a rule; restarts when it gets stuck."""
    rng = random.Random(seed)
    for _attempt in range(10000):
        white = [[True] * n for _ in range(n)]
        blocks = 0
        stuck = 0
        while stuck < 2000:
            slots, _ = runs(white, n)
            too_long = [s for s in slots if s[2] > max_run]
            if blocks >= blocks_wanted and not too_long:
                return white
            if too_long:
                # Break an over-long run first, somewhere in its middle part.
                sx, sy, length, d = rng.choice(too_long)
                k = rng.randrange(MIN_RUN, length - MIN_RUN)
                x, y = (sx + k, sy) if d == 'h' else (sx, sy + k)
            else:
                x, y = rng.randrange(n), rng.randrange(n)
            if not white[y][x]:
                stuck += 1
                continue
            mx, my = n - 1 - x, n - 1 - y
            white[y][x] = white[my][mx] = False
            if legal(white, n):
                blocks += 1 if (x, y) == (mx, my) else 2
                stuck = 0
            else:
                white[y][x] = white[my][mx] = True
                stuck += 1
    raise SystemExit(f'no {n} x {n} template found')


def line_cost(cells, max_run):
    """How far one row or column is from legal: one for each run of one or
    two white cells, and the excess of each run longer than max_run."""
    cost = 0
    run = 0
    for is_white in list(cells) + [False]:
        if is_white:
            run += 1
            continue
        if 0 < run < MIN_RUN:
            cost += 1
        elif run > max_run:
            cost += run - max_run
        run = 0
    return cost


def annealed(n, blocks_wanted, max_run, seed):
    """A symmetric template with exactly blocks_wanted blocks, every run
    MIN_RUN to max_run long and the white cells connected, by simulated
    annealing: blocks_wanted blocks start at random (in pairs under
    180-degree rotation, plus the centre when the count is odd), and each
    step moves one pair to a white pair, kept when the rows' and columns'
    line_cost total does not grow (or, with a probability falling over the
    run, when it does).  Only the rows and columns a move touches are
    costed again, so a step is O(n) and a 63 x 63 takes well under a
    minute."""
    rng = random.Random(seed)
    centre = (n // 2, n // 2) if n % 2 else None
    if blocks_wanted % 2 and centre is None:
        raise SystemExit(f'{blocks_wanted} blocks cannot lie symmetrically on a {n} x {n} grid')
    # One representative of each pair: the cell that comes first in reading order.
    reps = [(x, y) for y in range(n) for x in range(n)
            if (y, x) < (n - 1 - y, n - 1 - x)]
    white = [[True] * n for _ in range(n)]

    def paint(cell, is_white):
        x, y = cell
        white[y][x] = white[n - 1 - y][n - 1 - x] = is_white

    if centre is not None and blocks_wanted % 2:
        paint(centre, False)
    black = rng.sample(reps, blocks_wanted // 2)
    for cell in black:
        paint(cell, False)
    chosen = set(black)
    whites = [cell for cell in reps if cell not in chosen]

    def row_cost(y):
        return line_cost(white[y], max_run)

    def column_cost(x):
        return line_cost((white[y][x] for y in range(n)), max_run)

    rows = [row_cost(y) for y in range(n)]
    columns = [column_cost(x) for x in range(n)]
    cost = sum(rows) + sum(columns)
    temperature = 2.0
    for _step in range(20_000_000):
        if cost == 0:
            if connected(white, n):
                return white
            temperature = 1.0  # legal runs but cut in two: shake it up again
        i, j = rng.randrange(len(black)), rng.randrange(len(whites))
        old, new = black[i], whites[j]
        paint(old, True)
        paint(new, False)
        ys = {old[1], n - 1 - old[1], new[1], n - 1 - new[1]}
        xs = {old[0], n - 1 - old[0], new[0], n - 1 - new[0]}
        new_rows = {y: row_cost(y) for y in ys}
        new_columns = {x: column_cost(x) for x in xs}
        delta = sum(new_rows[y] - rows[y] for y in ys) + sum(new_columns[x] - columns[x] for x in xs)
        if delta <= 0 or rng.random() < math.exp(-delta / temperature):
            black[i], whites[j] = new, old
            for y in ys:
                rows[y] = new_rows[y]
            for x in xs:
                columns[x] = new_columns[x]
            cost += delta
        else:
            paint(new, True)
            paint(old, False)
        temperature = max(0.05, temperature * 0.9995)
    raise SystemExit(f'no {n} x {n} template found')


def across_down(white, n):
    slots, _ = runs(white, n)
    slots = [s for s in slots if s[2] >= 2]
    across = sorted((s for s in slots if s[3] == 'h'), key=lambda s: (s[1], s[0]))
    down = sorted((s for s in slots if s[3] == 'v'), key=lambda s: (s[0], s[1]))
    return across + down


def by_number(white, n):
    slots = across_down(white, n)
    # Reading order of start cells; at one cell across (h) sorts before down (v).
    return sorted(slots, key=lambda s: (s[1], s[0], s[3]))


ORDERS = {'across-down': across_down, 'by-number': by_number}


def write(folder, name, white, n, orders=('across-down', 'by-number'), suffix=True):
    """One file per slot order, named name.<order>.txt (name.txt when
    suffix is false and there is one order)."""
    folder.mkdir(parents=True, exist_ok=True)
    for order in orders:
        slots = ORDERS[order](white, n)
        text = f'{n} {n}\n' + ''.join(f'{x} {y} {length} {d}\n' for x, y, length, d in slots)
        (folder / (f'{name}.{order}.txt' if suffix else f'{name}.txt')).write_text(text)
    blocks = sum(not c for row in white for c in row)
    picture = '\n'.join(''.join('.' if c else '#' for c in row) for row in white)
    print(f'{folder.name}/{name}: {blocks} blocks ({100 * blocks / (n * n):.1f} %)\n{picture}\n')


# Seeds of the fresh templates: 15 x 15 from 5001, 21 x 21 from 5101.  The
# block-pair seeds above (1515, 2121) and those of the examples (108, 222)
# are not among them; the size series anneals, so its seeds make other grids.
FRESH = [(15, 38, 11, 5001 + i) for i in range(20)] + [(21, 75, 12, 5101 + i) for i in range(10)]
# Width, blocks (about 17 %; odd counts put a block in the centre), seed.
SIZES = [(15, 38, 5015), (21, 75, 5021), (31, 163, 5031), (45, 345, 5045), (63, 675, 5063)]


def write_example(folder, white, n):
    folder.mkdir(parents=True, exist_ok=True)
    slots = by_number(white, n)
    text = f'{n} {n}\n' + ''.join(f'{x} {y} {length} {d}\n' for x, y, length, d in slots)
    (folder / 'crossword.txt').write_text(text)
    blocks = sum(not c for row in white for c in row)
    print(f'{folder.name}: {blocks} blocks ({100 * blocks / (n * n):.1f} %), {len(slots)} slots')


def main():
    if sys.argv[1:] == ['--examples']:
        examples = Path(__file__).resolve().parent.parent / 'examples'
        # 38 of 225 and 75 of 441 cells: 16.9 % and 17.0 % blocks.
        write_example(examples / 'american-15x15', american(15, 38, 8, seed=108), 15)
        write_example(examples / 'american-21x21', american(21, 74, 8, seed=222), 21)
        return
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / 'grids'
    folder.mkdir(parents=True, exist_ok=True)
    for n in (4, 5, 6):
        write(folder, f'open-{n}x{n}', [[True] * n for _ in range(n)], n)
    # 38 of 225 and 75 of 441 cells: 16.9 % and 17.0 % blocks.
    write(folder, 'blocked-15x15', american(15, 38, 11, seed=1515), 15)
    write(folder, 'blocked-21x21', american(21, 75, 12, seed=2121), 21)
    for n, blocks, max_run, seed in FRESH:
        write(folder / 'fresh', f'fresh-{n}x{n}-{seed}', american(n, blocks, max_run, seed), n,
              orders=('across-down',), suffix=False)
    for n, blocks, seed in SIZES:
        white = annealed(n, blocks, 8, seed)
        assert legal(white, n) and max(s[2] for s in runs(white, n)[0]) <= 8
        write(folder / 'sizes', f'annealed-{n}x{n}', white, n, orders=('by-number',), suffix=False)


if __name__ == '__main__':
    main()
