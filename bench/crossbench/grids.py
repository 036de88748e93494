"""A crossword.txt as the benchmark sees it: the sizes and the slots.

The file holds the width and height, then one slot per line: x y length
direction, where h runs right, v runs down and any other direction keeps
the slot on its start cell.  A generated input also carries its own
vocabulary and its size (the K or N it was made with).
"""

from pathlib import Path


class Grid:
    def __init__(self, name, path, vocabulary=None, size=None):
        self.name = name              # as the tables show it
        self.path = Path(path)        # its crossword.txt
        self.vocabulary = vocabulary  # a generated input's own vocabulary.txt
        self.size = size              # a generated input's K or N
        fields = self.path.read_bytes().split()
        self.width, self.height = int(fields[0]), int(fields[1])
        self.slots = [(int(fields[i]), int(fields[i + 1]), int(fields[i + 2]), fields[i + 3].decode())
                      for i in range(2, len(fields) - 3, 4)]

    def lengths(self):
        return {length for _, _, length, _ in self.slots}


def cells(slot):
    """The cells of a slot, in the order its word is read."""
    x, y, length, direction = slot
    if direction == 'h':
        return [(x + i, y) for i in range(length)]
    if direction == 'v':
        return [(x, y + i) for i in range(length)]
    return [(x, y)] * length


def folder(path, pattern='*.txt'):
    """The grids of one folder, by name."""
    return [Grid(p.stem, p) for p in sorted(Path(path).glob(pattern))]
