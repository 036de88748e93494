"""Gecode 6.2.0's crossword example as a peer: `-file WORDS -solutions 1 N`.

The example (examples/crossword.cpp and examples/scowl.hpp of the Gecode
repository at tag release-6.2.0) is not ours to commit: the benchmark takes
the two files from the folder --peer-files names and builds them against
Debian's libgecode-dev as gecode-crossword, in the output folder.  It runs
its built-in grid N, not our file, so NAMES maps N to our grid's name, and
before the first run on a grid the benchmark reads grid N's data out of
crossword.cpp and checks it against our crossword.txt slot by slot.  The
example takes the lower-case words of the file, looks for any filling with
words distinct per length, and prints the grid's rows (a tab, then a
letter or '*' per cell); the benchmark checks that filling as ours.
"""

import hashlib
import re
import shutil
import subprocess
from pathlib import Path

from . import filling
from .runner import Run, run_capped
from .tools import Missing, install_line

# Grid N of the example, in the order of its grids[] table.
NAMES = ([f'05.{i:02}' for i in range(1, 11)]
         + [f'{size}.{i:02}' for size in (15, 19, 21, 23) for i in range(1, 11)]
         + [f'puzzle{i:02}' for i in range(1, 23)])
SOURCES = ('crossword.cpp', 'scowl.hpp')
LIBRARIES = ['-lgecodedriver', '-lgecodegist', '-lgecodesearch', '-lgecodeminimodel', '-lgecodeint',
             '-lgecodekernel', '-lgecodesupport']


def grid_slots(source_text, index):
    """The slots {(x, y, length, 'h'|'v')} and the size of grid `index` in
    the example's data: width, height, the black cells, then per length
    the count and x, y, direction (0 across) of each word, ended by 0."""
    match = re.search(r'const int g%d\[\] = \{(.*?)\};' % index, source_text, re.S)
    if not match:
        return None
    body = re.sub(r'//[^\n]*', '', match.group(1))
    data = [int(v) for v in re.findall(r'-?\d+', body)]
    width, height, blacks = data[0], data[1], data[2]
    at = 3 + 2 * blacks
    slots = set()
    while data[at] != 0:
        length, count = data[at], data[at + 1]
        at += 2
        for _ in range(count):
            x, y, d = data[at:at + 3]
            slots.add((x, y, length, 'h' if d == 0 else 'v'))
            at += 3
    return (width, height), slots


def rows_of(output, grid):
    """The filling's rows (blocks as blanks), or None when it printed none."""
    rows = []
    for line in output.split(b'\n'):
        if line.startswith(b'\t') and re.fullmatch(rb'[a-z*?]+', line[1:]) and len(line) - 1 == grid.width:
            rows.append(line[1:].replace(b'*', b' '))
    return rows[:grid.height] if len(rows) >= grid.height else None


def solutions(output):
    match = re.search(rb'solutions:\s+(\d+)', output)
    return int(match.group(1)) if match else None


def find_sources(folder):
    if folder is None:
        return None
    for where in (Path(folder), Path(folder) / 'examples'):
        if all((where / name).exists() for name in SOURCES):
            return where
    return None


class Gecode:
    label = 'gecode'
    kind = 'peer'

    def __init__(self, peer_files, out):
        sources = find_sources(peer_files)
        if sources is None:
            raise Missing('gecode: give --peer-files DIR, a folder holding crossword.cpp and scowl.hpp '
                          'from examples/ of Gecode at tag release-6.2.0')
        if not Path('/usr/include/gecode/driver.hh').exists():
            raise Missing('gecode: ' + install_line(['Gecode\'s headers'], ['libgecode-dev']))
        if not shutil.which('g++'):
            raise Missing('gecode: ' + install_line(['g++'], ['g++']))
        self.source_text = (sources / 'crossword.cpp').read_text(errors='replace')
        self.binary = self._build(sources, Path(out) / 'gecode')
        self.checked = {}  # grid name -> None, or what differs from our file

    @staticmethod
    def _build(sources, folder):
        """Builds the example once per version of its two files."""
        digest = hashlib.sha256(b''.join((sources / n).read_bytes() for n in SOURCES)).hexdigest()[:16]
        binary = folder / f'gecode-crossword-{digest}'
        if binary.exists():
            return binary
        include = folder / 'src'
        (include / 'examples').mkdir(parents=True, exist_ok=True)
        for name in SOURCES:
            shutil.copyfile(sources / name, include / 'examples' / name)
        command = ['g++', '-O2', '-std=c++17', '-I', str(include), str(include / 'examples' / 'crossword.cpp'),
                   '-o', str(binary), *LIBRARIES]
        built = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if built.returncode != 0:
            last = (built.stderr.strip().splitlines() or ['no message'])[-1]
            raise Missing(f'gecode: building the example failed: {last}')
        return binary

    def accepts(self, case):
        return case.suite.real and case.vocabulary.az and case.grid.name in NAMES

    def _check_grid(self, grid):
        if grid.name not in self.checked:
            index = NAMES.index(grid.name)
            found = grid_slots(self.source_text, index)
            ours = {(x, y, length, d) for x, y, length, d in grid.slots}
            if found is None:
                self.checked[grid.name] = f'no grid {index} in crossword.cpp'
            elif found[0] != (grid.width, grid.height):
                self.checked[grid.name] = f'grid {index} is {found[0][0]} x {found[0][1]}'
            elif found[1] != ours:
                differ = sorted(found[1] ^ ours)[0]
                self.checked[grid.name] = f'grid {index} and {grid.name} differ at slot {" ".join(map(str, differ))}'
            else:
                self.checked[grid.name] = None
        return self.checked[grid.name]

    def prepare(self, case):
        self._check_grid(case.grid)

    def run(self, case, cpus, cap):
        run = Run(self.label, self.kind, case, len(cpus), cap)
        fault = self._check_grid(case.grid)
        if fault:
            run.problems.append(f'GRID TABLE: {fault}')
            return run
        command = [str(self.binary), '-file', str(case.vocabulary.path), '-solutions', '1',
                   str(NAMES.index(case.grid.name))]
        run.measured(run_capped(command, case.folder, 'gecode', cap, cpus, measure=True))
        if run.timed_out:
            return run
        output = (case.folder / 'gecode.out').read_bytes()
        if run.status != 0:
            run.problems.append(f'gecode exited with status {run.status}')
            return run
        rows = rows_of(output, case.grid)
        if rows is None:
            if solutions(output) == 0:
                run.answer = 'none'
            else:
                run.problems.append('gecode printed neither a filling nor "solutions: 0"')
            return run
        fault = filling.check(case.grid, rows, case.vocabulary.counts)
        if fault:
            run.problems.append(f'BAD FILLING: {fault}')
        run.answer = 'filled'
        return run
