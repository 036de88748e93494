"""The summary of two builds over seeds: which runs it pairs, how a run
stopped at the cap counts, and the check that every run printed the same."""

import unittest
from pathlib import Path

import support  # noqa: F401

from crossbench.seeds import SeedRun, mismatches, summary

A, B = Path('a'), Path('b')


def run(build, folder, seed, dead_ends, seconds=1.0, capped=False, output=b'x'):
    return SeedRun(build, folder, seed, dead_ends, seconds, capped, None if capped else output)


class Summary(unittest.TestCase):
    def test_pairs_each_input_and_seed_and_takes_ratios_run_by_run(self):
        runs = [run('old', A, 0, 100, 2.0), run('new', A, 0, 50, 1.0),
                run('old', A, 1, 100, 2.0), run('new', A, 1, 200, 3.0),
                run('old', B, 0, 10), run('new', B, 0, 10),
                # no count from the new build, and no old run at seed 2: left out
                run('old', B, 1, 10), run('new', B, 1, None),
                run('new', B, 2, 5)]
        s = summary(runs, 'old', 'new')
        self.assertEqual(s['runs'], 3)
        self.assertEqual(s['dead_ends'], (210, 260))
        self.assertEqual(s['seconds'], (5.0, 5.0))
        # 0.5, 2 and 1: the geometric mean is 1, where the sums say 1.24
        self.assertAlmostEqual(s['geomean'], 1.0)
        self.assertEqual((s['fewer'], s['more']), (1, 1))
        self.assertFalse(s['at_least'])

    def test_a_run_stopped_at_the_cap_counts_as_at_least_how_far_it_got(self):
        s = summary([run('old', A, 0, 1000), run('new', A, 0, 4000, capped=True)], 'old', 'new')
        self.assertEqual(s['dead_ends'], (1000, 4000))
        self.assertTrue(s['at_least'])

    def test_nothing_paired_has_no_mean(self):
        self.assertIsNone(summary([run('old', A, 0, 5)], 'old', 'new')['geomean'])


class Mismatches(unittest.TestCase):
    def test_an_input_whose_finished_runs_differ_is_named_once(self):
        runs = [run('old', A, 0, 1, output=b'first'), run('new', A, 0, 1, output=b'first'),
                run('old', A, 1, 1, output=b'other'), run('new', A, 1, 1, output=b'third'),
                # a stopped run printed no answer to compare
                run('old', B, 0, 1, output=b'one'), run('new', B, 0, 1, capped=True)]
        self.assertEqual(mismatches(runs), [A])


if __name__ == '__main__':
    unittest.main()
