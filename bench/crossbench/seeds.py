"""Two builds' searches over several seeds, dead end for dead end.

A change to the search's order moves single inputs by more than it moves
the whole: over five seeds (crossword_bench --seed, which shuffles the
slot order's near ties) one input's dead ends differ up to 5 times.  So a
change is judged by its dead ends on many inputs at several seeds: each
input and seed runs once with each build, one core a run, side by side on
processors of their own, and the summary takes the ratio of the dead ends
run by run (the search alone on one core does the same work on every
machine) and of the search's time in the same run.  A run stopped at the cap
counts with the dead ends its last progress line gives, as at least.

Every run of an input must print the same filling, whichever build and
seed: the search changes only the way to the first filling.  The runs
happen in copies of the inputs, so that the folders given stay as they
are.
"""

import hashlib
import math
import shutil

from . import counters as counters_module
from .runner import Pool, processors, run_capped


class SeedRun:
    """One build's run on one input at one seed."""

    def __init__(self, build, folder, seed, dead_ends, seconds, capped, output):
        self.build = build          # the build's label
        self.folder = folder        # the input's folder
        self.seed = seed            # the --seed given, 0 for none
        self.dead_ends = dead_ends  # the search's failures, or None when it gave no count
        self.seconds = seconds      # the search's seconds, or the run's wall time when it told none
        self.capped = capped        # stopped at the cap: dead_ends is how far it got
        self.output = output        # a digest of its standard output, or None when capped


def command(driver, seed):
    """The one-core search with its counters; a stopped one tells how far
    it got through its progress lines."""
    line = [str(driver), 'fast', '--threads', '1', '--explain-seconds', '1', '--progress']
    return line + (['--seed', str(seed)] if seed else [])


def copy_inputs(folders, work):
    """Each input's two files in a folder of its own under work, in order;
    returns those folders."""
    copies = []
    for i, folder in enumerate(folders):
        copy = work / f'{i:03d}-{folder.name}'
        copy.mkdir(parents=True, exist_ok=True)
        for name in ('vocabulary.txt', 'crossword.txt'):
            shutil.copyfile(folder / name, copy / name)
        copies.append(copy)
    return copies


def run_one(label, driver, folder, work, seed, cap, cpus):
    """Runs in work, a copy of the input folder; the run is named by folder."""
    tag = f'{label}-s{seed}'
    outcome = run_capped(command(driver, seed), work, tag, cap, cpus)
    found = counters_module.parse((work / f'{tag}.err').read_text(errors='replace'))
    # The output holds the whole listing of the words: a digest of it is
    # kept, not the file.
    out = work / f'{tag}.out'
    output = None if outcome.timed_out else hashlib.sha256(out.read_bytes()).digest()
    out.unlink(missing_ok=True)
    # The search's own seconds where it told them: a grid with no filling
    # then spends a second looking for the slots that cannot be filled.
    told = counters_module.number(found, 'seconds')
    return SeedRun(label, folder, seed, counters_module.number(found, 'failures'),
                   told if told is not None and not outcome.timed_out else outcome.seconds, outcome.timed_out, output)


def run_all(builds, folders, seeds, cap, jobs, work, progress=None):
    """builds: (label, driver) pairs, the first the one compared against.
    Every input, seed and build, interleaved so that drift in the
    machine's speed falls on both builds alike; the runs happen in copies
    of the inputs under work."""
    tasks = []
    for folder, copy in zip(folders, copy_inputs(folders, work)):
        for seed in seeds:
            for label, driver in builds:
                tasks.append((1, lambda cpus, label=label, driver=driver, folder=folder, copy=copy, seed=seed:
                              run_one(label, driver, folder, copy, seed, cap, cpus)))
    return Pool(processors(jobs)).run(tasks, progress)


def mismatches(runs):
    """The inputs whose finished runs did not all print the same."""
    first, bad = {}, []
    for run in runs:
        if run.output is None:
            continue
        seen = first.setdefault(run.folder, run.output)
        if seen != run.output and run.folder not in bad:
            bad.append(run.folder)
    return bad


def by_key(runs):
    """The runs by (build, folder, seed)."""
    return {(r.build, r.folder, r.seed): r for r in runs}


def summary(runs, base, other):
    """Build `other` against build `base`, over the (input, seed) pairs
    that both ran with a count: the sums of dead ends and seconds, the
    geometric mean of the run-by-run ratios of dead ends, and how many
    runs took fewer and more.  at_least: some count is of a stopped run."""
    by = by_key(runs)
    pairs = []
    for (build, folder, seed), a in by.items():
        b = by.get((other, folder, seed))
        if build == base and b is not None and a.dead_ends is not None and b.dead_ends is not None:
            pairs.append((a, b))
    logs = [math.log(max(b.dead_ends, 1) / max(a.dead_ends, 1)) for a, b in pairs]
    return {
        'runs': len(pairs),
        'dead_ends': (sum(a.dead_ends for a, _ in pairs), sum(b.dead_ends for _, b in pairs)),
        'seconds': (sum(a.seconds for a, _ in pairs), sum(b.seconds for _, b in pairs)),
        'geomean': math.exp(sum(logs) / len(logs)) if logs else None,
        'fewer': sum(1 for a, b in pairs if b.dead_ends < a.dead_ends),
        'more': sum(1 for a, b in pairs if b.dead_ends > a.dead_ends),
        'at_least': any(a.capped or b.capped for a, b in pairs),
    }
