#!/usr/bin/env python3
"""Writes the generated inputs of the search benchmark: each one a folder
holding vocabulary.txt and crossword.txt, the same bytes on every run.

  squares K  K open 4 x 4 squares side by side in one row: square k has its
             top-left cell at column 5k, row 0, in a grid 5K - 1 wide and 4
             high; its 4 across slots, then its 4 down slots.  Vocabulary:
             the 4-letter lower-case a-z words of american-english, each
             once, in file order, then 8K words planted from K random 4 x 4
             letter blocks (each block's rows, then its columns; seed
             SQUARES_SEED), so that a filling exists.  The squares share no
             cell; only the rule that an entry fills one slot ties them.
  planted K  the same K squares with only the 8K planted words as
             vocabulary: as many entries as slots.
  ones N     a row of N one-cell slots (a grid N wide and 1 high, slot i on
             cell i), vocabulary `a b` repeated N times.
  crossed N  the same row with one 2-letter slot on its first two cells,
             listed first; vocabulary in file order `bx cx ... zx`, `ab`,
             `ac`, then N + 10 one-letter words `a b ... z a b ...`.
  ladder N   a grid N wide and 2 high: across slots `x 0 2 h` for even x
             and `x 1 2 h` for odd x (x + 1 < N), by x, then a down slot
             `x 0 2 v` at every column; vocabulary the 16 two-letter words
             over a-d (aa, ab, ..., dd), the block of 16 repeated
             2 * slots // 16 + 1 times.  No dead end exists.

Usage: bench/make_inputs.py squares|planted|ones|crossed|ladder COUNT FOLDER
       bench/make_inputs.py --all FOLDER
           (every size the benchmark runs, in FOLDER/squares-10 and so on)

squares needs Debian's wamerican (/usr/share/dict/american-english).
Python 3 standard library only.
"""

import random
import re
import string
import sys
from pathlib import Path

AMERICAN = Path('/usr/share/dict/american-english')
SQUARES_SEED = 4444
# The sizes the benchmark runs.
SIZES = {
    'squares': (10, 30, 100, 300, 1000),
    'planted': (10, 30, 100, 300, 1000),
    'ones': (1000, 2000, 4000, 10000, 100000, 1000000),
    'crossed': (1000, 2000, 4000, 10000, 100000, 1000000),
    'ladder': (1000, 4000, 40000),
}


def az_words(source):
    """The lower-case a-z words of a word list file, each once, in file
    order (bytes)."""
    seen = set()
    words = []
    for raw in Path(source).read_bytes().split(b'\n'):
        word = raw.strip(b'\r')
        if re.fullmatch(rb'[a-z]+', word) and word not in seen:
            seen.add(word)
            words.append(word)
    return words


def squares(count, planted_only=False):
    """(vocabulary words, crossword.txt text) of `count` disjoint squares."""
    if planted_only:
        words = []
    elif AMERICAN.exists():
        words = [w for w in az_words(AMERICAN) if len(w) == 4]
    else:
        sys.exit(f'squares: {AMERICAN} is missing (Debian package wamerican)')
    rng = random.Random(SQUARES_SEED)
    letters = string.ascii_lowercase.encode()
    for _ in range(count):
        block = [bytes(rng.choice(letters) for _ in range(4)) for _ in range(4)]
        words += block + [bytes(row[i] for row in block) for i in range(4)]
    lines = [f'{5 * count - 1} 4']
    for k in range(count):
        lines += [f'{5 * k} {y} 4 h' for y in range(4)]
        lines += [f'{5 * k + x} 0 4 v' for x in range(4)]
    return words, '\n'.join(lines) + '\n'


def ones(count):
    words = [b'a', b'b'] * count
    lines = [f'{count} 1'] + [f'{i} 0 1 h' for i in range(count)]
    return words, '\n'.join(lines) + '\n'


def crossed(count):
    letters = string.ascii_lowercase.encode()
    words = [bytes([c]) + b'x' for c in letters[1:]] + [b'ab', b'ac']
    words += [bytes([letters[i % 26]]) for i in range(count + 10)]
    lines = [f'{count} 1', '0 0 2 h'] + [f'{i} 0 1 h' for i in range(count)]
    return words, '\n'.join(lines) + '\n'


def planted(count):
    return squares(count, planted_only=True)


def ladder(count):
    across = [f'{x} {x % 2} 2 h' for x in range(count - 1)]
    down = [f'{x} 0 2 v' for x in range(count)]
    block = [bytes([a, b]) for a in b'abcd' for b in b'abcd']
    words = block * (2 * (len(across) + len(down)) // 16 + 1)
    return words, '\n'.join([f'{count} 2'] + across + down) + '\n'


KINDS = {'squares': squares, 'planted': planted, 'ones': ones, 'crossed': crossed, 'ladder': ladder}


def write(kind, count, folder):
    """Writes the input into folder, leaving files that already hold the
    same bytes untouched."""
    words, grid = KINDS[kind](count)
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in (('vocabulary.txt', b''.join(w + b'\n' for w in words)),
                       ('crossword.txt', grid.encode())):
        path = folder / name
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
    return folder


def main(argv):
    if len(argv) == 2 and argv[0] == '--all':
        for kind, counts in SIZES.items():
            for count in counts:
                print(write(kind, count, Path(argv[1]) / f'{kind}-{count}'))
        return 0
    if len(argv) != 3 or argv[0] not in KINDS or not argv[1].isdigit() or int(argv[1]) < 1:
        sys.exit(__doc__.split('\n\n')[2])
    write(argv[0], int(argv[1]), argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
