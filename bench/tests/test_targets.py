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

    def test_against_the_plain_search_at_least_a_second_and_its_cap_when_unsettled(self):
        # The scarce target: within max(1 s, the plain search's time), the
        # plain search stopped at its 5 s cap counting as 5 s.
        target = dict(suites=['scarce'], lists=['generated'], floor=0.0, against='plain', reference_floor=1.0,
                      limit=1.0)
        def case(ours, plain):
            return [run('scarce-001', ours, suite='scarce', list_name='generated'),
                    run('scarce-001', plain, program='plain', kind='plain', suite='scarce', list_name='generated',
                        cap=5.0)]
        for ours, plain, verdict in [(0.8, 0.01, 'pass'), (1.2, 0.01, 'FAIL'), (3.0, 2.5, 'FAIL'),
                                     (2.4, 2.5, 'pass'), (4.9, None, 'pass'), (5.5, None, 'FAIL'),
                                     (None, None, 'FAIL')]:
            with self.subTest(ours=ours, plain=plain):
                self.assertEqual(score(case(ours, plain), **target)[0], verdict)


class CoreCounts(unittest.TestCase):
    """The core-count targets: which inputs they read, and how a count is
    set against one core or against half of it."""

    SPEEDUP = dict(select='over', over=2.0, cores=8, against='cores', against_cores=1,
                   unsettled_cores=8, unsettled_within=60.0, limit=0.2)

    def test_selection_by_a_threshold_on_one_core(self):
        # a 10 s and b unsettled on one core are over 2 s; c at 1.5 s is not,
        # however slow it is on 8 cores.
        ones = [run('a', 10.0), run('b', None), run('c', 1.5)]
        cases = [
            ('each over it meets it', [run('a', 1.0, cores=8), run('b', 30.0, cores=8), run('c', 1.5, cores=8)],
             'pass', '2 of 2 meet it'),
            ('an input over it that did not run on 8 cores', [run('a', 1.0, cores=8)],
             'partly run', '1 of 2 inputs not run'),
            ('nothing on 8 cores', [], 'not run', ''),
            ('a miss', [run('a', 3.0, cores=8), run('b', 30.0, cores=8)], 'FAIL', 'a (american) 3 s against 10 s'),
        ]
        for what, eights, verdict, detail in cases:
            with self.subTest(what):
                found = score(ones + eights, **self.SPEEDUP)
                self.assertEqual(found[0], verdict)
                self.assertIn(detail, found[1])
        self.assertEqual(score([run('c', 1.5)], **self.SPEEDUP),
                         ('pass', 'no input over 2 s on one core'))

    def test_an_input_one_core_leaves_unsettled_is_met_when_8_cores_settle_it(self):
        target = dict(self.SPEEDUP, cores=2, limit=0.55)
        settled = [run('a', 10.0), run('a', 2.0, cores=2), run('a', 1.0, cores=8)]  # 0.2: met
        cases = [
            # b on 2 cores, on 8 cores, the rule's limit, the verdict: 2 cores' own time does not count
            ('8 cores settle it', 59.0, 50.0, 60.0, 'pass'),
            ('8 cores do not', 10.0, None, 60.0, 'FAIL'),
            ('8 cores settle it, but too late', 10.0, 50.0, 40.0, 'FAIL'),
            ('8 cores did not run', 10.0, 'absent', 60.0, 'partly run'),
        ]
        for what, two, eight, within, verdict in cases:
            with self.subTest(what):
                runs = settled + [run('b', None), run('b', two, cores=2)]
                if eight != 'absent':
                    runs.append(run('b', eight, cores=8))
                self.assertEqual(score(runs, **dict(target, unsettled_within=within))[0], verdict)
        verdict, detail = score([run('b', None), run('b', 10.0, cores=2), run('b', None, cores=8)], **target)
        self.assertIn('b (american) unsettled on 1 core, > 60 s on 8 cores', detail)

    def test_each_count_against_half_of_it(self):
        runs = [run('a', 20.0), run('a', 8.0, cores=2), run('a', 9.9, cores=4), run('a', 9.0, cores=8),
                run('a', 1.0, cores=15),                                   # no half: not scored
                run('b', 4.0), run('b', 0.9, cores=2), run('b', 2.0, cores=4), run('b', 1.0, cores=8)]
        target = dict(select='over', over=2.0, cores='each', against='cores', against_cores='half',
                      reference_over=1.0, limit=1.15)
        verdict, detail = score(runs, **target)
        # 4 against 2: a 9.9 > 1.15 x 8; b is 0.9 s on 2 cores, under the 1 s that counts.
        # 8 against 4: a 9 and b 1 are faster.
        self.assertEqual(verdict, 'FAIL')
        self.assertEqual(detail, '2 cores: 2 of 2 meet it; 4 cores: 0 of 1 meet it; missing: a (american) '
                                 '9.9 s against 8 s; 8 cores: 2 of 2 meet it')
        self.assertNotIn('15 cores', detail)
        self.assertEqual(score(runs[:1], **target)[0], 'not run')

    def test_dead_ends_summed_over_the_workers(self):
        def dead_ends(failures, cores=1, partial=False):
            counters = {'failures': str(failures), 'nodes': '1'}
            if partial:
                counters['partial'] = '1'
            return run('over-11x11-a', 2.0, suite='no-filling', cores=cores, answer='none', counters=counters)

        target = dict(suites=['no-filling'], quantity='failures', cores=8, against='cores', against_cores=1,
                      limit=1.3)
        cases = [
            ('within 1.3 times', 12_900, 'pass'),
            ('the work done twice', 20_000, 'FAIL'),
        ]
        for what, eight, verdict in cases:
            with self.subTest(what):
                found = score([dead_ends(10_000), dead_ends(eight, cores=8)], **target)
                self.assertEqual(found[0], verdict)
        verdict, detail = score([dead_ends(10_000), dead_ends(20_000, cores=8)], **target)
        self.assertIn('20,000 dead ends against 10,000 dead ends', detail)
        # A search stopped at the cap left only a lower bound: no measure.
        stopped = [dead_ends(10_000), dead_ends(900, cores=8, partial=True)]
        self.assertEqual(score(stopped, **target)[0], 'not run')
        other = [run('over-13x13-a', 1.0, suite='no-filling', cores=c, answer='none', counters={'failures': '5'})
                 for c in (1, 8)]
        self.assertEqual(score(stopped + other, **target), ('partly run', '1 of 1 meet it; 1 not measured'))

    def test_the_look_for_the_slots_that_cannot_be_filled_together(self):
        def look(grid, seconds, minimal='yes'):
            counters = {'seconds': '1.5', 'explain_seconds': str(seconds), 'explain_minimal': minimal}
            return run(grid, 1.5, suite='no-filling', answer='none', counters=counters)

        target = dict(suites=['no-filling'], quantity='explanation', limit=10.0)
        self.assertEqual(score([look('a', 6.5), look('b', 9.3)], **target)[0], 'pass')
        verdict, detail = score([look('a', 6.5), look('b', 10.0, minimal='no')], **target)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('missing: b (american) 60 s', detail)
        # An older driver prints no explain line: not measured, so not met.
        verdict, detail = score([run('a', 1.5, suite='no-filling', answer='none', counters={'seconds': '1.5'})],
                                **target)
        self.assertEqual((verdict, detail), ('FAIL', '0 of 1 meet it; missing: a (american) not measured'))

    def test_memory_against_one_core_with_a_floor_and_a_limit_at_every_count(self):
        def peak(grid, mib, cores=1):
            return run(grid, 5.0, cores=cores, rss_kib=int((10 + mib) * 1024), base_rss_kib=10 * 1024)

        runs = [peak('a', 2.0), peak('a', 20.0, cores=8),      # 20 against 2 floored to 8: 2.5 times
                peak('b', 10.0), peak('b', 31.0, cores=8)]     # 3.1 times
        ratio = dict(select='over', over=2.0, cores=8, quantity='memory', against='cores', against_cores=1,
                     limit=3.0)
        verdict, detail = score(runs, reference_floor=8.0, **ratio)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('1 of 2 meet it; missing: b (american) 31 MiB against 10 MiB', detail)
        self.assertIn('0 of 2 meet it', score(runs, **ratio)[1])   # without the floor, a's 10 times
        every = dict(select='over', over=2.0, cores='each', quantity='memory', limit=256.0)
        self.assertEqual(score(runs, **every), ('pass', '1 core: 2 of 2 meet it; 8 cores: 2 of 2 meet it'))
        verdict, detail = score(runs + [peak('a', 300.0, cores=4)], **every)
        self.assertEqual(verdict, 'FAIL')
        self.assertIn('4 cores: 0 of 1 meet it; missing: a (american) 300 MiB', detail)
        self.assertIn('1 of 2 inputs not run', detail)  # b did not run on 4 cores

    def test_a_target_over_suites_of_other_lists_expects_each_suites_own(self):
        from crossbench.cli import expected
        self.assertEqual(expected('fresh', 'american-cut'), [])
        self.assertEqual(expected('standard', 'large'), [])
        self.assertEqual(len(expected('no-filling', 'american-cut')), 5)
        runs = [run(g, 0.5, suite='no-filling', list_name=n)
                for g in expected('no-filling', 'american') for n in ('american', 'american-cut')]
        self.assertEqual(score(runs, expected, suites=['no-filling', 'fresh'], lists=['american-cut'], limit=1.0),
                         ('pass', '5 of 5 meet it'))


if __name__ == '__main__':
    unittest.main()
