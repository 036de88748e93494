"""The filling check, the same for every program: ours, an earlier build of
ours and the peers.

A program's answer comes as the rows of the grid (a blank where no letter
is) or as "no filling".  A filling passes when every slot reads a word of
the list, crossing slots agree (they read the same rows), no word fills
more slots than the list holds it, and no letter lies outside every slot.
Our program's output is the listing, the two size lines, then the rows or
"not solushion"; answer_lines finds the part after the size lines.
"""

from collections import Counter

from .grids import cells

FAILURE_LINE = b'not solushion'


def answer_lines(output):
    """The lines after the listing and the size lines, or None when there
    are no size lines.  No word of the lists run here is "Field.size()",
    so no word can pass for the size line that ends the listing."""
    lines = output.split(b'\n')
    for i, line in enumerate(lines):
        if line.startswith(b'Field.size() '):
            return lines[i + 2:]
    return None


def parse_output(output):
    """(answer, rows) of our program's output less the prompt: answer is
    'filled' or 'none'; None for both when the size lines are missing."""
    lines = answer_lines(output)
    if lines is None:
        return None, None
    if lines[:1] == [FAILURE_LINE]:
        return 'none', None
    return 'filled', lines


def check(grid, rows, counts):
    """None when rows fill grid from the words counted in counts (a Counter
    of bytes); otherwise what is wrong with them."""
    rows = list(rows[:grid.height])
    if len(rows) < grid.height or any(len(r) != grid.width for r in rows):
        return 'the grid rows do not match the grid size'
    uses = Counter()
    covered = set()
    for slot in grid.slots:
        slot_cells = cells(slot)
        covered.update(slot_cells)
        word = bytes(rows[cy][cx] for cx, cy in slot_cells)
        if counts[word] == 0:
            x, y, length, direction = slot
            return f'slot {x} {y} {length} {direction} holds "{word.decode(errors="replace")}", not a word of the list'
        uses[word] += 1
    twice = [w.decode(errors='replace') for w, n in uses.items() if n > counts[w]]
    if twice:
        return f'used more often than listed: {", ".join(sorted(twice)[:5])}'
    for cy, row in enumerate(rows):
        for cx, letter in enumerate(row):
            if letter != ord(' ') and (cx, cy) not in covered:
                return f'cell {cx} {cy} holds a letter but lies in no slot'
    return None
