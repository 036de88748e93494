"""The filling check and the reading of each program's answer: a fault
here would pass a wrong filling or fail a right one."""

import tempfile
import unittest
from collections import Counter
from pathlib import Path

import support  # noqa: F401

from crossbench import filling, gecode, qxw
from crossbench.grids import Grid

# A 3 x 2 grid: two across slots, one down slot on column 0, and a cell
# (2, 1) that no slot covers.
GRID_TEXT = '3 2\n0 0 3 h\n0 1 2 h\n0 0 2 v\n'


def grid(text=GRID_TEXT):
    folder = tempfile.mkdtemp()
    path = Path(folder) / 'crossword.txt'
    path.write_text(text)
    return Grid('g', path)


class Check(unittest.TestCase):
    def test_cases(self):
        words = Counter([b'cat', b'ox', b'co', b'at'])
        cases = [
            ('a filling', [b'cat', b'ox '], words, None),
            ('a slot word not in the list', [b'cat', b'ax '], words, 'not a word of the list'),
            # Row 1 and column 0 both read "xx".
            ('a word used more often than listed', [b'xab', b'xx '], Counter([b'xab', b'xx']),
             'used more often than listed: xx'),
            ('a word listed twice may fill two slots', [b'xab', b'xx '], Counter([b'xab', b'xx', b'xx']), None),
            ('a letter outside every slot', [b'cat', b'oxz'], words, 'cell 2 1 holds a letter'),
            ('a short row', [b'cat', b'ox'], words, 'do not match the grid size'),
        ]
        for what, rows, counts, fault in cases:
            with self.subTest(what):
                found = filling.check(grid(), rows, counts)
                if fault is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(fault, found or '')

    def test_a_slot_that_stays_on_its_cell_reads_one_letter_again(self):
        staying = grid('1 1\n0 0 3 x\n')
        self.assertIsNone(filling.check(staying, [b'a'], Counter([b'aaa'])))
        self.assertIn('not a word', filling.check(staying, [b'a'], Counter([b'aab'])))

    def test_our_output(self):
        listing = b'cat\nox\nField.size() 3\nField[0].size() 2\n'
        self.assertEqual(filling.parse_output(listing + b'cat\nox \n'), ('filled', [b'cat', b'ox ', b'']))
        self.assertEqual(filling.parse_output(listing + b'not solushion\n'), ('none', None))
        self.assertEqual(filling.parse_output(b'cat\nox\n'), (None, None))


class Peers(unittest.TestCase):
    def test_qxw_deck_numbers_shared_cells_once(self):
        self.assertEqual(qxw.deck(grid()), '.UNIQUE 1\n0 1 2\n3 4\n0 3\n')

    def test_qxw_words_back_to_rows(self):
        words = qxw.parse(b'W0 CAT\n# CAT\nW1 OX\n# OX\nW2 CO\n# CO\n')
        self.assertEqual(qxw.rows_from_words(grid(), words), ([b'cat', b'ox '], None))
        clash = {0: b'cat', 1: b'ox', 2: b'do'}
        self.assertIn('disagrees', qxw.rows_from_words(grid(), clash)[1])
        self.assertIn('no word', qxw.rows_from_words(grid(), {0: b'cat'})[1])

    def test_gecode_rows_and_grid_data(self):
        output = b'Crossword\n\tcat\n\tox*\n\n\nInitial\n\tpropagators: 3\n\nSummary\n\tsolutions:    1\n'
        self.assertEqual(gecode.rows_of(output, grid()), [b'cat', b'ox '])
        self.assertIsNone(gecode.rows_of(b'Crossword\n\nSummary\n\tsolutions:    0\n', grid()))
        self.assertEqual(gecode.solutions(b'\tsolutions:    0\n'), 0)
        source = '''const int g0[] = {
    // Width and height of crossword grid
    3, 2,
    // Number of black fields
    1,
    2,1,
    // Length and number of words of that length
    3, 1,
    0,0,0,
    2, 2,
    0,1,0, 0,0,1,
    // End marker
    0
  };'''
        self.assertEqual(gecode.grid_slots(source, 0),
                         ((3, 2), {(0, 0, 3, 'h'), (0, 1, 2, 'h'), (0, 0, 2, 'v')}))
        self.assertIsNone(gecode.grid_slots(source, 1))


if __name__ == '__main__':
    unittest.main()
