"""Qxw (Debian's qxw) as a peer, in its batch mode: `qxw -b -d DICT DECK`.

A deck numbers the grid's cells and lists each slot as the numbers of its
cells, one slot a line; `.UNIQUE 1` makes every entry fill one slot at
most.  The dictionary is our word list upper-cased, each word once.  Qxw
prints `W<i> WORD` for the i-th slot of the deck when it finds a filling
and exits 4 when there is none.  Its filling is any filling, in an order of
its own; the benchmark rebuilds the grid from its words and checks it as
ours.  It needs no display in batch mode.
"""

import shutil
from pathlib import Path

from . import filling
from .grids import cells
from .runner import Run, run_capped
from .tools import Missing, install_line
from .wordlists import write_words

LOCATIONS = ('/usr/games/qxw', '/usr/bin/qxw')


def deck(grid):
    """The deck text: each slot as the numbers of its cells."""
    numbers = {}
    lines = ['.UNIQUE 1']
    for slot in grid.slots:
        lines.append(' '.join(str(numbers.setdefault(cell, len(numbers))) for cell in cells(slot)))
    return '\n'.join(lines) + '\n'


def rows_from_words(grid, words):
    """The grid's rows from Qxw's word per slot, or (None, what is wrong)."""
    rows = [bytearray(b' ' * grid.width) for _ in range(grid.height)]
    for index, slot in enumerate(grid.slots):
        word = words.get(index)
        if word is None or len(word) != slot[2]:
            return None, f'no word of length {slot[2]} for slot {index}'
        for (x, y), letter in zip(cells(slot), word):
            if rows[y][x] not in (ord(' '), letter):
                return None, f'slot {index} disagrees with a crossing slot at cell {x} {y}'
            rows[y][x] = letter
    return [bytes(r) for r in rows], None


def parse(output):
    """{slot index: word (lower-case bytes)} from the W lines."""
    words = {}
    for line in output.splitlines():
        head, _, word = line.partition(b' ')
        if head[:1] == b'W' and head[1:].isdigit():
            words[int(head[1:])] = word.strip().lower()
    return words


class Qxw:
    label = 'qxw'
    kind = 'peer'

    def __init__(self, data_dir):
        found = shutil.which('qxw') or next((p for p in LOCATIONS if Path(p).exists()), None)
        if not found:
            raise Missing(install_line(['qxw'], ['qxw']))
        self.binary = found
        self.data_dir = Path(data_dir) / 'qxw'
        self.dictionaries = {}

    def accepts(self, case):
        return case.suite.real and case.vocabulary.az

    def _dictionary(self, vocabulary):
        key = str(vocabulary.path)
        if key not in self.dictionaries:
            words = [w.upper() for w in dict.fromkeys(vocabulary.words)]
            name = vocabulary.path.stem if vocabulary.name != 'american-cut' else f'cut-{vocabulary.path.stem}'
            self.dictionaries[key] = write_words(self.data_dir / f'{name}.txt', words)
        return self.dictionaries[key]

    def prepare(self, case):
        self._dictionary(case.vocabulary)
        (case.folder / 'qxw.deck').write_text(deck(case.grid))

    def run(self, case, cpus, cap):
        run = Run(self.label, self.kind, case, len(cpus), cap)
        command = [self.binary, '-b', '-d', str(self._dictionary(case.vocabulary)), 'qxw.deck']
        run.measured(run_capped(command, case.folder, 'qxw', cap, cpus, measure=True))
        if run.timed_out:
            return run
        output = (case.folder / 'qxw.out').read_bytes()
        if run.status == 4:
            run.answer = 'none'
        elif run.status != 0:
            run.problems.append(f'qxw exited with status {run.status}')
        else:
            rows, fault = rows_from_words(case.grid, parse(output))
            fault = fault or filling.check(case.grid, rows, case.vocabulary.counts)
            if fault:
                run.problems.append(f'BAD FILLING: {fault}')
            run.answer = 'filled'
        return run
