"""One benchmark session: the inputs of a selection, every program's runs on
them in one pool, and the checks across runs.

Each input (a grid with a word list) gets a folder of its own holding
crossword.txt and vocabulary.txt, where every program runs.  The runs of
all programs on one input go one after another in the pool's order, so
that programs compared with each other run side by side on the same
machine and load; larger grids go first, since they may run to the cap.
A no-slot run of each build with each list (best of 3) tells what loading
and listing alone cost.

Across runs: ours must print what the plain search prints wherever that
finishes, the same as every earlier build and on every core count (a fast
answer that is not the exact first filling is a wrong one); a peer that
fills a grid we say has no filling, or the other way round, is a mismatch.
"""

import json
import shutil
import sys
from collections import defaultdict

from .builds import run_plain, run_program
from .runner import Pool, run_capped
from .suites import SUITES
from .tables import counted

PLAIN_CAP = 5.0          # seconds for the plain search
PLAIN_MAX_SLOTS = 100_000  # it recurses once per slot


class Case:
    def __init__(self, suite, grid, list_name, vocabulary, folder):
        self.suite = suite
        self.grid = grid
        self.list_name = list_name
        self.vocabulary = vocabulary
        self.folder = folder
        self.words = vocabulary.candidates(grid)

    @property
    def key(self):
        return (self.suite.name, self.grid.name, self.list_name)


def prepare(out, selection, wanted, wordlists):
    """The cases of selection ({suite: lists}), their folders filled."""
    cases = []
    for suite_name, lists in selection.items():
        suite = SUITES[suite_name]
        for grid in suite.grids(out, wanted):
            for list_name in lists:
                vocabulary = wordlists.for_grid(list_name, grid)
                folder = out / 'runs' / suite_name / list_name / grid.name
                if folder.exists():
                    shutil.rmtree(folder)
                folder.mkdir(parents=True)
                shutil.copyfile(grid.path, folder / 'crossword.txt')
                (folder / 'vocabulary.txt').symlink_to(vocabulary.path.resolve())
                cases.append(Case(suite, grid, list_name, vocabulary, folder))
    return cases


def describe(run):
    what = f'{run.suite} {run.grid} {run.list} {run.program}'
    if run.cores > 1:
        what += f' on {run.cores} cores'
    if run.timed_out:
        return f'{what}: > {run.cap:g} s'
    result = '; '.join(run.problems) if run.problems else run.answer or ''
    return f'{what}: {run.seconds:.3f} s {result}'


def progress(run, done, total):
    if run is not None:
        print(f'[{done}/{total}] {describe(run)}', file=sys.stderr, flush=True)


def baselines(builds, vocabularies, out, pool):
    """{(build label, vocabulary path): (seconds, peak KiB)} of no-slot runs."""
    def measure(build, vocabulary, index):
        def work(cpus):
            folder = out / 'no-slots' / build.label / f'{index}-{vocabulary.path.parent.name}-{vocabulary.path.stem}'
            if folder.exists():
                shutil.rmtree(folder)
            folder.mkdir(parents=True)
            (folder / 'crossword.txt').write_text('1 1\n')
            (folder / 'vocabulary.txt').symlink_to(vocabulary.path.resolve())
            outcomes = [run_capped([str(build.program)], folder, 'program', 60, cpus, measure=True)
                        for _ in range(3)]
            (folder / 'program.out').unlink(missing_ok=True)
            peaks = [o.rss_kib for o in outcomes if o.rss_kib is not None]
            return min(o.seconds for o in outcomes), (min(peaks) if peaks else None)
        return work

    keys = [(b, v) for b in builds for v in vocabularies]
    found = pool.run([(1, measure(b, v, i)) for i, (b, v) in enumerate(keys)])
    return {(b.label, str(v.path)): f for (b, v), f in zip(keys, found)}


class Session:
    def __init__(self, out, builds, peers, cpus, cap, cores, core_counts, more_cores, counters, plain, how_far):
        self.out = out
        self.builds = builds          # ours first, then earlier builds of ours
        self.peers = peers
        self.pool = Pool(cpus)
        self.cpus = cpus
        self.cap = cap
        self.cores = cores            # processors per run outside the core-count suites
        self.core_counts = core_counts
        self.more_cores = more_cores  # {suite: seconds on one core above which its inputs run on more}
        self.counters = counters
        self.plain = plain
        self.how_far = how_far        # None: as each suite says

    def _program_task(self, build, case, cores, counters=True):
        kind = 'ours' if build is self.builds[0] else 'build'
        how_far = case.suite.how_far if self.how_far is None else self.how_far
        counters = counters and self.counters
        return (cores, lambda cpus: run_program(build, kind, case, cpus, self.cap, how_far, counters))

    def run(self, cases):
        vocabularies = {str(c.vocabulary.path): c.vocabulary for c in cases}
        base = baselines(self.builds, vocabularies.values(), self.out, self.pool)
        for peer in self.peers:
            for case in cases:
                if peer.accepts(case):
                    peer.prepare(case)

        cases = sorted(cases, key=lambda c: -len(c.grid.slots))
        tasks = []
        for case in cases:
            cores = 1 if case.suite.name in self.more_cores else self.cores
            for build in self.builds:
                tasks.append(self._program_task(build, case, cores))
            for peer in self.peers:
                if peer.accepts(case):
                    tasks.append((cores, lambda cpus, p=peer, c=case: p.run(c, cpus, self.cap)))
            if self.plain and case.suite.plain and len(case.grid.slots) <= PLAIN_MAX_SLOTS:
                tasks.append((1, lambda cpus, c=case: run_plain(self.builds[0], c, cpus, PLAIN_CAP)))
        runs = self.pool.run(tasks, progress)
        self.save(runs)  # a session stopped in its core-count runs keeps these
        runs += self._more_cores(cases, runs)
        by_key = {c.key: c for c in cases}
        labels = {b.label for b in self.builds}
        for run in runs:
            if run.kind in ('ours', 'build', 'plain'):
                label = run.program if run.program in labels else self.builds[0].label
                found = base.get((label, str(by_key[run.key].vocabulary.path)))
                if found:
                    run.base_seconds, run.base_rss_kib = found
        cross_check(runs)
        self.save(runs)
        return runs

    def save(self, runs):
        (self.out / 'results.json').write_text(json.dumps([r.to_json() for r in runs], indent=1))

    def larger_counts(self):
        return [c for c in self.core_counts if 1 < c <= len(self.cpus)] if self.more_cores else []

    def _more_cores(self, cases, runs):
        """The inputs of the suites that ask for it that took ours over
        their threshold on one core (or were not settled there), ours and
        every earlier build again on every larger core count the pool can
        give, one after the other, counters included: the dead-end target
        compares them across counts."""
        by_key = {c.key: c for c in cases if c.suite.name in self.more_cores}
        ones = [r for r in runs if r.kind == 'ours' and r.cores == 1 and r.key in by_key
                and slowness(r) > self.more_cores[r.suite]]
        ones.sort(key=lambda r: -slowness(r))
        tasks = [self._program_task(build, by_key[r.key], count)
                 for count in self.larger_counts() for r in ones for build in self.builds]
        return self.pool.run(tasks, progress) if tasks else []


def slowness(run):
    if run.seconds is None:
        return 0
    return run.cap * 10 if not run.settled else run.seconds


def cross_check(runs):
    """Outputs that must agree; the faults go into the runs' problems."""
    by_key = defaultdict(list)
    for run in runs:
        by_key[run.key].append(run)
    for group in by_key.values():
        plain = next((r for r in group if r.kind == 'plain' and r.digest), None)
        ours = [r for r in group if r.kind in ('ours', 'build') and r.digest]
        if plain:
            for r in ours:
                if r.digest != plain.digest:
                    r.problems.append('MISMATCH: the output differs from the plain search\'s')
        for r in ours[1:]:
            if r.digest != ours[0].digest:
                r.problems.append(f'MISMATCH: the output differs from that of {ours[0].program} '
                                  f'on {counted(ours[0].cores, "core")}')
        settled = [r for r in group if r.settled and r.kind != 'plain']
        answers = {r.answer for r in settled}
        if len(answers) > 1:
            filled = [r.program for r in settled if r.answer == 'filled']
            for r in settled:
                if r.answer == 'none':
                    r.problems.append(f'MISMATCH: no filling, where {", ".join(filled)} printed a checked one')
