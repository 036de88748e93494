"""The generic scorer: a fault here would pass a target that is missed, or
fail one that is met.  Runs are small records; the targets are written as
bench/targets.toml writes them."""

import unittest

import support  # noqa: F401

from crossbench.runner import Run
from crossbench.targets import Scorer

DEFAULTS = {'cap': 60.0, 'floor': 0.1}


def run(grid, seconds, program='ours', kind=None, suite='standard', list_name='american', cores=1,
        answer='filled', **more):
    """seconds None: stopped at the cap."""
    data = {'program': program, 'kind': kind or ('ours' if program == 'ours' else 'peer'),
            'suite': suite, 'grid': grid, 'list': list_name, 'cores': cores, 'cap': 60.0,
            'seconds': 60.0 if seconds is None else seconds, 'timed_out': seconds is None,
            'answer': None if seconds is None else answer}
    data.update(more)
    return Run.from_json(data)


def score(runs, expected=None, **target):
    target.setdefault('name', 't')
    target.setdefault('suites', ['standard'])
    target.setdefault('lists', ['american'])
    return Scorer(runs, DEFAULTS, expected).score(target)[1:]


class Limits(unittest.TestCase):
    def test_each_input_within_a_time_limit(self):
        runs = [run('a', 0.5), run('b', 0.9)]
        self.assertEqual(score(runs, limit=1.0)[0], 'pass')
        verdict, detail = score(runs + [run('c', 1.2)], limit=1.0)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('2 of 3 meet it; missing: c (american) 1.2 s', detail)

    def test_an_unsettled_run_never_meets_a_time_limit(self):
        self.assertEqual(score([run('a', None)], limit=60.0)[0], 'FAIL')

    def test_a_wrong_answer_is_not_settled(self):
        bad = run('a', 0.2, problems=['BAD FILLING: x'])
        self.assertEqual(score([bad], limit=1.0)[0], 'FAIL')

    def test_inputs_not_run(self):
        expected = lambda suite, list_name: ['a', 'b', 'c']  # noqa: E731
        verdict, detail = score([run('a', 0.5)], expected, limit=1.0)
        self.assertEqual(verdict, 'partly run')
        self.assertIn('2 of 3 inputs not run', detail)
        self.assertEqual(score([run('a', 0.5)], expected, suites=['own'], limit=1.0)[0], 'not run')

    def test_grid_patterns_and_cores(self):
        runs = [run('15.01', 0.5), run('21.01', 9.0), run('15.02', 9.0, cores=8)]
        self.assertEqual(score(runs, grids=['15.*'], limit=1.0)[0], 'pass')
        self.assertEqual(score(runs, grids=['15.*'], cores=8, limit=1.0)[0], 'FAIL')

    def test_memory_above_the_no_slot_run(self):
        runs = [run('a', 1.0, rss_kib=80 * 1024, base_rss_kib=20 * 1024)]
        self.assertEqual(score(runs, quantity='memory', limit=64.0)[0], 'pass')
        self.assertEqual(score(runs, quantity='memory', limit=50.0)[0], 'FAIL')
        self.assertEqual(score([run('a', 1.0, rss_kib=1024)], quantity='memory', limit=50.0)[0], 'FAIL')


class Against(unittest.TestCase):
    def test_each_against_an_earlier_build_with_the_floor(self):
        # 0.14 against 0.02: both floored to 0.1, so 1.4 times.
        runs = [run('a', 0.14), run('a', 0.02, program='103d346', kind='build'),
                run('b', 3.0), run('b', 2.5, program='103d346', kind='build')]
        self.assertEqual(score(runs, against='peer', peers=['build:103d346'], limit=1.5)[0], 'pass')
        verdict, detail = score(runs, against='peer', peers=['build:103d346'], limit=1.1)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('a (american) 0.14 s against 0.1 s', detail)
        self.assertEqual(score(runs, against='peer', peers=['build'], limit=1.5)[0], 'pass')

    def test_sums_count_an_unsettled_run_at_the_cap(self):
        runs = [run('a', None), run('a', 50.0, program='qxw'), run('b', 1.0), run('b', 100.0 - 50.0, program='qxw')]
        # ours 60 + 1, theirs 50 + 50: 61 <= 0.7 * 100 but not <= 0.5 * 100.
        self.assertEqual(score(runs, against='peer', peers=['qxw'], aggregate='sum', limit=0.7)[0], 'pass')
        verdict, detail = score(runs, against='peer', peers=['qxw'], aggregate='sum', limit=0.5)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('1 unsettled, counted at the cap', detail)

    def test_where_the_peers_settle(self):
        runs = [run('a', 1.0), run('a', 2.0, program='qxw'), run('a', None, program='gecode'),
                run('b', None), run('b', None, program='qxw'), run('b', 5.0, program='gecode'),
                run('c', None), run('c', None, program='qxw'), run('c', None, program='gecode')]
        peers = ['qxw', 'gecode']
        verdict, detail = score(runs, where='settled-by-any', peers=peers, limit=60.0)
        self.assertEqual(verdict, 'FAIL')  # b: gecode settles it, ours does not; c counts for no one
        self.assertIn('1 of 2 meet it', detail)
        both = runs + [run('d', 1.0), run('d', 10.0, program='qxw'), run('d', 10.0, program='gecode')]
        verdict, detail = score(both, where='settled-by-all', against='peer', peers=peers,
                                aggregate='sum', limit=0.2)
        self.assertEqual(verdict, 'pass')  # only d: 1 against 10 for each peer
        self.assertEqual(detail.count('over 1 inputs'), 2)

    def test_a_peer_that_did_not_run(self):
        runs = [run('a', 1.0), run('a', 2.0, program='qxw')]
        self.assertEqual(score(runs, against='peer', peers=['gecode'], limit=1.0)[0], 'not run')
        verdict, detail = score(runs, against='peer', peers=['qxw', 'gecode'], limit=1.0)
        self.assertEqual(verdict, 'partly run')
        self.assertIn('gecode not run', detail)

    def test_the_slowest_on_one_core_against_more_cores(self):
        runs = [run(g, t) for g, t in (('a', 10.0), ('b', 8.0), ('c', 0.5))]
        runs += [run('a', 2.0, cores=4), run('b', 4.0, cores=4), run('c', 0.5, cores=4)]
        target = dict(select='slowest', count=2, cores=4, against='cores', against_cores=1)
        self.assertEqual(score(runs, limit=0.5, **target)[0], 'pass')  # c, not among the two, is left out
        verdict, detail = score(runs, limit=0.4, **target)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('b (american) 4 s against 8 s', detail)
        # "all" is the most cores that ran; with one core only, nothing to compare.
        target['cores'] = 'all'
        self.assertEqual(score(runs, limit=0.5, **target)[0], 'pass')
        self.assertEqual(score(runs[:3], limit=0.5, **target)[0], 'not run')

    def test_per_size_above_the_no_slot_run_against_the_smallest(self):
        runs = [run('squares-10', 0.03, suite='squares', list_name='generated', size=10, base_seconds=0.01),
                run('squares-100', 0.35, suite='squares', list_name='generated', size=100, base_seconds=0.01),
                run('squares-1000', 5.01, suite='squares', list_name='generated', size=1000, base_seconds=0.01)]
        target = dict(suites=['squares'], lists=['generated'], above_no_slot=True, per_size=True, floor=0.01,
                      against='grid', against_grid='{suite}-10')
        # a square costs 0.002 s at K = 10, 0.0034 at 100, 0.005 at 1,000.
        self.assertEqual(score(runs, limit=2.6, **target)[0], 'pass')
        verdict, detail = score(runs, limit=2.0, **target)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('squares-1000 (generated)', detail)

    def test_against_the_plain_search_with_an_addend(self):
        runs = [run('ladder-1000', 0.1, suite='ladder', list_name='generated'),
                run('ladder-1000', 0.02, program='plain', kind='plain', suite='ladder', list_name='generated')]
        target = dict(suites=['ladder'], lists=['generated'], floor=0.0, against='plain')
        self.assertEqual(score(runs, limit=3.0, plus=0.05, **target)[0], 'pass')
        self.assertEqual(score(runs, limit=3.0, plus=0.0, **target)[0], 'FAIL')


if __name__ == '__main__':
    unittest.main()
