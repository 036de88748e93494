"""Parsing the search's counters: the driver's stats line grows keys, and a
stopped search leaves only progress lines."""

import unittest

import support  # noqa: F401

from crossbench import counters


class Parse(unittest.TestCase):
    def test_the_stats_line_takes_every_pair_and_ignores_the_rest(self):
        text = ('some warning\nprogress nodes=5 seconds=0.5\n'
                'question slot=1 candidates=7 answer=none failures=9 seconds=0.2 parts=4 steals=1 idle=0.1,0,0.3\n'
                'stats nodes=120 questions=7 new_counter=3 stray limit=0 =x seconds=1.250000\n')
        found = counters.parse(text)
        self.assertEqual(found, {'nodes': '120', 'questions': '7', 'new_counter': '3', 'limit': '0',
                                 'seconds': '1.250000'})
        self.assertEqual(counters.number(found, 'nodes'), 120)
        self.assertEqual(counters.number(found, 'seconds'), 1.25)
        self.assertIsNone(counters.number(found, 'nogoods'))

    def test_the_explain_line_after_the_stats_keeps_the_search_seconds(self):
        text = ('stats nodes=120 limit=0 seconds=1.250000\n'
                'explain seconds=8.500000 slots=28 minimal=yes questions=27 set=1,2,3\n')
        found = counters.parse(text)
        self.assertEqual(counters.number(found, 'seconds'), 1.25)
        self.assertEqual(counters.number(found, 'explain_seconds'), 8.5)
        self.assertEqual(found['explain_minimal'], 'yes')
        self.assertEqual(found['explain_set'], '1,2,3')

    def test_a_stopped_search_gives_its_last_progress_line_as_partial(self):
        text = 'progress nodes=5 questions=1\nprogress nodes=9 questions=2\n'
        self.assertEqual(counters.parse(text), {'nodes': '9', 'questions': '2', 'partial': '1'})

    def test_no_counters_at_all(self):
        self.assertIsNone(counters.parse('usage: crossword_bench fast|plain\n'))
        self.assertIsNone(counters.number({'nodes': 'many'}, 'nodes'))
        self.assertIsNone(counters.number(None, 'nodes'))


if __name__ == '__main__':
    unittest.main()
