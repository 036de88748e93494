"""The word lists a grid is run with, each made once into the data folder.

  american      the lower-case a-z words of Debian's american-english, each
                once, in file order (the whole a-z list)
  american-cut  the same, cut down to the lengths of the grid's slots; the
                length sort orders equal lengths by the whole list, so this
                is another problem with another first filling
  large         the lower-case a-z words of american-english-large
  american-raw, large-raw   the Debian files exactly as installed
  shuffle-1..3  the american list shuffled with random.Random(seed)
  generated     a generated input's own vocabulary

Peers take only lists of lower-case a-z words (Vocabulary.az).
"""

import random
import re
import threading
from collections import Counter
from pathlib import Path

from .tools import DICTIONARIES, Missing, install_line

DESCRIPTIONS = {
    'american': 'the lower-case a-z words of american-english, each once, in file order',
    'american-cut': 'the same, cut down to the lengths of the grid\'s slots',
    'large': 'the lower-case a-z words of american-english-large, each once, in file order',
    'american-raw': 'american-english exactly as Debian installs it',
    'large-raw': 'american-english-large exactly as Debian installs it',
    'shuffle-1': 'the american list shuffled with seed 1',
    'shuffle-2': 'the american list shuffled with seed 2',
    'shuffle-3': 'the american list shuffled with seed 3',
    'generated': 'the generated input\'s own vocabulary',
}
SHUFFLES = {'shuffle-1': 1, 'shuffle-2': 2, 'shuffle-3': 3}
# Lists whose file is the same for every grid.
FIXED = ('american', 'large', 'american-raw', 'large-raw', *SHUFFLES)
AZ = re.compile(rb'[a-z]+')


def dictionaries_for(names):
    """The Debian word lists ('american', 'large') that the lists need."""
    needed = set()
    for name in names:
        if name.startswith('large'):
            needed.add('large')
        elif name != 'generated':
            needed.add('american')
    return sorted(needed)


def az_words(path):
    """The lower-case a-z words of a word list file, each once, in file order."""
    seen = set()
    words = []
    for raw in Path(path).read_bytes().split(b'\n'):
        word = raw.strip(b'\r')
        if AZ.fullmatch(word) and word not in seen:
            seen.add(word)
            words.append(word)
    return words


class Vocabulary:
    def __init__(self, name, path, words):
        self.name = name
        self.path = Path(path)
        self.words = words
        self.counts = Counter(words)
        self.lengths = Counter(len(w) for w in words)
        self.size = len(words)
        self.bytes = self.path.stat().st_size
        self.az = all(AZ.fullmatch(w) for w in self.counts)

    def candidates(self, grid):
        """Entries whose length some slot of the grid has."""
        lengths = grid.lengths()
        return sum(n for length, n in self.lengths.items() if length in lengths)


def write_words(path, words):
    data = b''.join(w + b'\n' for w in words)
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)
    return path


class WordLists:
    """Makes each list once (thread-safe), into data_dir."""

    def __init__(self, data_dir):
        self.data_dir = Path(data_dir)
        self.cache = {}
        self.lock = threading.RLock()

    def _made(self, key, make):
        with self.lock:
            if key not in self.cache:
                self.cache[key] = make()
            return self.cache[key]

    def fixed(self, name):
        def make():
            if name in ('american', 'large'):
                source = DICTIONARIES[name][0]
                if not source.exists():
                    raise Missing(install_line([str(source)], [DICTIONARIES[name][1]]))
                words = az_words(source)
                return Vocabulary(name, write_words(self.data_dir / f'{name}.txt', words), words)
            if name.endswith('-raw'):
                source = DICTIONARIES[name[:-4]][0]
                if not source.exists():
                    raise Missing(install_line([str(source)], [DICTIONARIES[name[:-4]][1]]))
                return Vocabulary(name, source, source.read_bytes().split())
            words = list(self._american_words())
            random.Random(SHUFFLES[name]).shuffle(words)
            return Vocabulary(name, write_words(self.data_dir / f'{name}.txt', words), words)
        return self._made(name, make)

    def _american_words(self):
        return self.fixed('american').words

    def for_grid(self, name, grid):
        if name == 'generated':
            words = grid.vocabulary.read_bytes().split()
            return Vocabulary(name, grid.vocabulary, words)
        if name != 'american-cut':
            return self.fixed(name)
        lengths = sorted(grid.lengths())
        key = '-'.join(map(str, lengths))

        def make():
            words = [w for w in self._american_words() if len(w) in lengths]
            return Vocabulary(name, write_words(self.data_dir / 'cut' / f'{key}.txt', words), words)
        return self._made(f'american-cut {key}', make)
