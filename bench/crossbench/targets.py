"""The generic scorer of the open targets in bench/targets.toml.

A target names the runs it reads (suites, lists, grid patterns, cores,
maybe every core count in turn), the quantity it measures (time, memory
above the no-slot run, dead ends, or the time to a minimal set of slots
that cannot be filled together, maybe per unit of the input's size),
what that is set against (nothing, a peer on the same input, ours on fewer
cores, the plain search, ours on another grid) and the limit, for each
input or for the sum.  The comments at the
head of bench/targets.toml define the fields; this module knows nothing of
any target in particular.  A score row is (name, verdict, detail), the
verdict one of pass, FAIL, partly run (some of its inputs or references
did not run) and not run.
"""

import fnmatch
import tomllib
from pathlib import Path

from .counters import number as counter
from .tables import counted

TARGETS = Path(__file__).resolve().parent.parent / 'targets.toml'


def load(path=TARGETS):
    """(defaults, targets) from the data file."""
    with open(path, 'rb') as f:
        data = tomllib.load(f)
    return data.get('defaults', {}), data.get('target', [])


def label(key):
    suite, grid, list_name = key
    return f'{grid} ({list_name})'


UNITS = {'time': 's', 'memory': 'MiB', 'failures': 'dead ends', 'explanation': 's'}


def unit(target):
    return UNITS[target.get('quantity', 'time')] + (' a unit' if target.get('per_size') else '')


def combined(verdicts, partly=False):
    """One verdict of several: a FAIL fails it, nothing run is not run,
    anything short of all is partly run."""
    if 'FAIL' in verdicts:
        return 'FAIL'
    if all(v == 'not run' for v in verdicts):
        return 'not run'
    if partly or any(v in ('partly run', 'not run') for v in verdicts):
        return 'partly run'
    return 'pass'


def number(value):
    return f'{value:.3g}' if abs(value) < 100 else f'{value:,.0f}'


class Scorer:
    def __init__(self, runs, defaults=None, expected=None):
        """runs: Run records; expected(suite, list) -> the grid names a
        complete run of that suite has (None: take what ran)."""
        self.runs = runs
        self.defaults = defaults or {}
        self.expected = expected
        self.index = {}
        for run in runs:
            self.index.setdefault((run.key, run.cores), []).append(run)

    # ----------------------------------------------------------- lookups

    def find(self, program, key, cores):
        """A run of `program` ('ours', 'plain', a build's label or a peer)
        on key at cores processors."""
        for run in self.index.get((key, cores), []):
            if run.program == program or (program == 'ours' and run.kind == 'ours'):
                return run
        return None

    def peer_names(self, target):
        """The peers a target names, 'build' standing for each earlier
        build that ran."""
        names = []
        for peer in target.get('peers', []):
            if peer == 'build':
                names += sorted({r.program for r in self.runs if r.kind == 'build'}) or ['an earlier build']
            else:
                names.append(peer[len('build:'):] if peer.startswith('build:') else peer)
        return names

    # ------------------------------------------------------------ values

    def value(self, run, target):
        """The run's quantity as the target counts it, or None."""
        cap = run.cap or self.defaults.get('cap', 60.0)
        quantity = target.get('quantity', 'time')
        if quantity == 'memory':
            if run.rss_kib is None or run.base_rss_kib is None:
                return None
            value = (run.rss_kib - run.base_rss_kib) / 1024
        elif quantity == 'explanation':
            # The look for the slots that cannot be filled together: its
            # seconds once it called its set minimal, else the cap.
            if not run.counters or counter(run.counters, 'explain_seconds') is None:
                return None
            value = counter(run.counters, 'explain_seconds') if run.counters.get('explain_minimal') == 'yes' else cap
        elif quantity == 'failures':
            # How far a stopped search got is a lower bound, not a count.
            if not run.counters or run.counters.get('partial'):
                return None
            value = counter(run.counters, 'failures')
            if value is None:
                return None
        else:
            value = cap if not run.settled else run.seconds
            if target.get('above_no_slot') and run.settled and run.base_seconds is not None:
                value -= run.base_seconds
            value = max(value, target.get('floor', self.defaults.get('floor', 0.0)))
        if target.get('per_size'):
            if not run.size:
                return None
            value /= run.size
        return value

    # --------------------------------------------------------- selection

    def keys(self, target, cores):
        """The inputs of ours at cores that the target reads, and the
        number a complete run would have."""
        patterns = target.get('grids', ['*'])
        wanted = lambda name: any(fnmatch.fnmatchcase(name, p) for p in patterns)  # noqa: E731
        found = sorted({r.key for r in self.runs if r.kind == 'ours' and r.cores == cores
                        and r.suite in target['suites'] and r.list in target['lists'] and wanted(r.grid)})
        complete = None
        if self.expected:
            complete = sum(len([g for g in self.expected(s, n) if wanted(g)])
                           for s in target['suites'] for n in target['lists'])
        return found, complete

    def counts_run(self, target):
        """The core counts ours ran at in the target's suites and lists."""
        return sorted({r.cores for r in self.runs if r.kind == 'ours' and r.suite in target['suites']
                       and r.list in target['lists']})

    def cores_of(self, target):
        cores = target.get('cores', 1)
        if cores == 'all':
            counts = [r.cores for r in self.runs if r.kind == 'ours' and r.suite in target['suites']]
            return max(counts) if counts else None
        return cores

    def seconds(self, run):
        """The run's time unfloored, an unsettled run at the cap: what
        the selections by a threshold read."""
        return self.value(run, {'floor': 0.0})

    def over(self, target, keys):
        """The inputs over `over` s for ours on one core (an unsettled one
        counts as over), and how many there are: those of them missing from
        keys did not run on the target's cores."""
        ones, _ = self.keys(target, 1)
        chosen = [k for k in ones if self.seconds(self.find('ours', k, 1)) > target['over']]
        present = set(keys)
        return [k for k in chosen if k in present], len(chosen), bool(ones)

    def slowest(self, target, keys):
        """Per list, the `count` inputs slowest for ours on one core."""
        chosen = []
        for list_name in target['lists']:
            ones = [(self.value(r, {'floor': 0}), r.key) for r in self.runs
                    if r.kind == 'ours' and r.cores == 1 and r.list == list_name
                    and r.suite in target['suites'] and r.key in keys]
            ones.sort(key=lambda pair: -pair[0])
            chosen += [key for _, key in ones[:target.get('count', 10)]]
        return sorted(chosen)

    # ----------------------------------------------------------- scoring

    def score(self, target):
        if target.get('cores') == 'each':
            return self.score_each(target)
        name = target['name']
        cores = self.cores_of(target)
        if target.get('against_cores') == 'half' and cores is not None:
            if cores % 2:
                return (name, 'not run', f'{cores} is odd: no half')
            target = dict(target, against_cores=cores // 2)
        if cores is None or (target.get('against') == 'cores' and cores == target.get('against_cores', 1)):
            return (name, 'not run', '')
        keys, complete = self.keys(target, cores)
        if target.get('select') == 'slowest':
            one, _ = self.keys(target, 1)
            keys = [k for k in self.slowest(target, one) if k in keys]
            complete = None
        elif target.get('select') == 'over':
            keys, complete, ran_one = self.over(target, keys)
            if complete == 0 and ran_one:
                return (name, 'pass', f'no input over {number(target["over"])} s on one core')
        if not keys:
            return (name, 'not run', '')
        partly = complete is not None and len(keys) < complete
        notes = []
        if partly:
            notes.append(f'{complete - len(keys)} of {complete} inputs not run')

        peers = self.peer_names(target)
        if peers:
            present = [p for p in peers if any(self.find(p, k, cores) for k in keys)]
            missing = [p for p in peers if p not in present]
            if not present:
                return (name, 'not run', f'needs {", ".join(missing)}')
            if missing:
                partly = True
                notes.append(f'{", ".join(missing)} not run')
            peers = present
        if target.get('where'):
            keys = self.where(target, keys, peers, cores)
            if not keys:
                return (name, 'partly run' if partly else 'pass', '; '.join(notes + ['no input qualifies']))

        against = target.get('against')
        if against == 'peer':
            rows = [self.compare(target, keys, cores, lambda key, p=peer: self.find(p, key, cores), peer)
                    for peer in peers]
        else:
            ref = {
                None: None,
                'cores': lambda key: self.find('ours', key, target.get('against_cores', 1)),
                'plain': lambda key: self.find('plain', key, 1),
                'grid': lambda key: self.find(
                    'ours', (key[0], target['against_grid'].format(suite=key[0]), key[2]), cores),
            }[against]
            rows = [self.compare(target, keys, cores, ref, None)]
        verdict = combined([v for v, _ in rows], partly)
        detail = '; '.join(d for _, d in rows if d)
        if cores != 1 and target.get('cores') == 'all':
            notes.append(f'all = {cores} cores')
        return (name, verdict, '; '.join([detail] + notes) if detail else '; '.join(notes))

    def score_each(self, target):
        """The target at every core count ours ran in its suites, each on
        its own (against "cores": each count but the one it is set
        against; against_cores "half": each count whose half ran too)."""
        counts = self.counts_run(target)
        against = target.get('against_cores', 1) if target.get('against') == 'cores' else None
        if against == 'half':
            chosen = [c for c in counts if c % 2 == 0 and c // 2 in counts]
        else:
            chosen = [c for c in counts if c != against]
        rows = [(c, self.score(dict(target, cores=c))) for c in chosen]
        if not rows:
            return (target['name'], 'not run', '')
        verdict = combined([row[1] for _, row in rows])
        detail = '; '.join(f'{counted(c, "core")}: {row[2] or row[1]}' for c, row in rows)
        return (target['name'], verdict, detail)

    def where(self, target, keys, peers, cores):
        """The keys that the peers settle (any or all of them; all: ours too)."""
        kept = []
        for key in keys:
            settled = [bool((r := self.find(p, key, cores)) and r.settled) for p in peers]
            if target['where'] == 'settled-by-any' and any(settled):
                kept.append(key)
            if target['where'] == 'settled-by-all' and all(settled):
                ours = self.find('ours', key, cores)
                if ours is not None and ours.settled:
                    kept.append(key)
        return kept

    def unsettled_rule(self, target, key):
        """Where the reference did not settle: (met, the run that decides)
        by ours on unsettled_cores within unsettled_within s, or None when
        that run is missing."""
        run = self.find('ours', key, target['unsettled_cores'])
        if run is None:
            return None
        within = target.get('unsettled_within', run.cap)
        return (run.settled and run.seconds <= within, run)

    def compare(self, target, keys, cores, reference, what):
        """(verdict, detail) of ours against reference(key) (None: the
        limit alone) over keys."""
        limit, plus = target['limit'], target.get('plus', 0.0)
        time_limit = reference is None and target.get('quantity', 'time') == 'time'
        each = target.get('aggregate', 'each') != 'sum'
        ref_over, ref_floor = target.get('reference_over'), target.get('reference_floor')
        pairs, lacking, unmeasured, ruled, below = [], [], [], [], 0
        for key in keys:
            ours = self.find('ours', key, cores)
            mine = self.value(ours, target) if ours else None
            if reference is None:
                pairs.append((key, ours, mine, None))
                continue
            ref = reference(key)
            if ref is not None and ref_over is not None and self.seconds(ref) <= ref_over:
                below += 1
                continue
            if ref is not None and not ref.settled and each and 'unsettled_cores' in target:
                found = self.unsettled_rule(target, key)
                if found is None:
                    lacking.append(key)
                else:
                    ruled.append((key, ref, *found))
                continue
            theirs = self.value(ref, target) if ref else None
            if theirs is not None and ref_floor is not None:
                theirs = max(theirs, ref_floor)
            if theirs is None:
                lacking.append(key)
            elif mine is None:
                unmeasured.append(key)
            else:
                pairs.append((key, ours, mine, theirs))
        title = f'{what}: ' if what else ''
        if not pairs and not ruled:
            if below and not lacking and not unmeasured:
                return ('pass', f'{title}no input over {number(ref_over)} s on the reference')
            return ('not run', f'{title}no reference run' if lacking or not reference else f'{title}not measured')
        u = unit(target)
        if not each:
            mine = sum(p[2] for p in pairs)
            theirs = sum(p[3] for p in pairs) if reference else None
            bound = limit * theirs + plus if reference else limit
            open_ = sum(1 for p in pairs if not p[1].settled)
            ok = mine <= bound and not (time_limit and open_)
            detail = f'{title}ours {number(mine)} {u}'
            if reference:
                detail += f', theirs {number(theirs)} {u}'
            detail += f', limit {number(bound)} {u} over {len(pairs)} inputs'
            if open_:
                detail += f'; {open_} unsettled, counted at the cap'
        else:
            shown = []
            for key, ours, mine, theirs in pairs:
                bound = limit * theirs + plus if reference else limit
                if mine is None or mine > bound or (time_limit and not ours.settled):
                    text = label(key) + ' '
                    if mine is None:
                        text += 'not measured'
                    elif not ours.settled and target.get('quantity', 'time') == 'time':
                        text += f'> {number(ours.cap)} s'
                    else:
                        text += f'{number(mine)} {u}'
                    if theirs is not None:
                        text += f' against {number(theirs)} {u}'
                    shown.append(text)
            for key, ref, met, run in ruled:
                if not met:
                    time = f'> {number(run.cap)} s' if not run.settled else f'{number(run.seconds)} s'
                    shown.append(f'{label(key)} unsettled on {counted(ref.cores, "core")}, {time} on '
                                 f'{counted(run.cores, "core")}')
            total = len(pairs) + len(ruled)
            ok = not shown
            detail = f'{title}{total - len(shown)} of {total} meet it'
            if ruled:
                within = target.get('unsettled_within', ruled[0][3].cap)
                detail += (f' ({len(ruled)} unsettled on {counted(ruled[0][1].cores, "core")}: met if settled on '
                           f'{counted(target["unsettled_cores"], "core")} within {number(within)} s)')
            if shown:
                detail += '; missing: ' + ', '.join(shown[:12]) + (
                    f' and {len(shown) - 12} more' if len(shown) > 12 else '')
        if lacking:
            detail += f'; {len(lacking)} without a reference run'
        if unmeasured:
            detail += f'; {len(unmeasured)} not measured'
        verdict = 'FAIL' if not ok else 'partly run' if lacking or unmeasured else 'pass'
        return (verdict, detail)


def score_all(runs, defaults, targets, expected=None):
    scorer = Scorer(runs, defaults, expected)
    return [scorer.score(t) for t in targets]
