"""The suites: each a set of inputs and the word lists it runs with.

Real grids come from bench/grids (bench/grids/README.md says where each
folder comes from); generated inputs from bench/make_inputs.py, written
under the output folder.  Peers run only the real grids.  A core-count
suite (threads, fresh-threads, own-threads, no-filling-threads) stands for
another suite: every input of it that takes over `rerun_over` seconds on
one core (or is not settled there) runs again on each larger core count,
and those runs are that suite's, on more cores.
"""

from pathlib import Path

import shutil
import subprocess

import make_inputs  # bench/make_inputs.py

from .builds import cmake_target
from .grids import Grid, folder
from .tools import Missing

BENCH = Path(__file__).resolve().parent.parent
GRIDS = BENCH / 'grids'


class Suite:
    def __init__(self, name, title, lists, source, plain=True, how_far=False, more_cores_of=None,
                 rerun_over=None):
        self.name = name
        self.title = title
        self.lists = lists            # the word lists it runs with
        self.source = source          # Files or Generated
        self.plain = plain            # run the plain search too, to compare outputs
        self.how_far = how_far        # tell how far a search stopped at the cap got
        self.real = isinstance(source, Files)  # real grids, which the peers can run
        self.more_cores_of = more_cores_of  # a core-count suite: the suite whose inputs it runs on more
        self.rerun_over = rerun_over  # seconds on one core above which they run on more

    def grids(self, out, wanted=lambda name: True):
        return self.source.grids(out, wanted)

    def names(self):
        """The grid names of a complete run, without writing anything."""
        return self.source.names()


class Files:
    def __init__(self, path, pattern='*.txt'):
        self.path, self.pattern = path, pattern

    def grids(self, out, wanted):
        return [g for g in folder(self.path, self.pattern) if wanted(g.name)]

    def names(self):
        return [p.stem for p in sorted(Path(self.path).glob(self.pattern))]


class Generated:
    def __init__(self, kind):
        self.kind = kind

    def names(self):
        return [f'{self.kind}-{count}' for count in make_inputs.SIZES[self.kind]]

    def grids(self, out, wanted):
        result = []
        for count in make_inputs.SIZES[self.kind]:
            name = f'{self.kind}-{count}'
            if wanted(name):
                where = make_inputs.write(self.kind, count, Path(out) / 'inputs' / name)
                result.append(Grid(name, where / 'crossword.txt', where / 'vocabulary.txt', size=count))
        return result


class Instances:
    """The first `count` instances of a profile of the differential test's
    generator (tests/differential/instance_generator.cpp), written by its
    write_instances tool from ours' build folder (the output folder's
    parent), which it builds when asked, each in the plainest layout; named
    by their place, 1 to count, since their seeds are the generator's."""

    def __init__(self, profile, count):
        self.profile, self.count = profile, count

    def names(self):
        return [f'{self.profile}-{i:03d}' for i in range(1, self.count + 1)]

    def grids(self, out, wanted):
        names = self.names()
        if not any(wanted(n) for n in names):
            return []
        writer = cmake_target(Path(out).parent, 'write_instances', 'tests/differential/write_instances',
                              'GoogleTest (Debian package libgtest-dev), which the tests folder needs')
        where = Path(out) / 'inputs' / self.profile
        if where.exists():
            shutil.rmtree(where)
        where.parent.mkdir(parents=True, exist_ok=True)
        written = subprocess.run([str(writer), '--plain', self.profile, '1', str(self.count), str(where)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        if written.returncode != 0:
            raise Missing(f'{writer.name} could not write the {self.profile} instances: {written.stderr.strip()}')
        seeds = sorted((int(p.name) for p in where.iterdir() if p.is_dir() and p.name.isdigit()))[:self.count]
        return [Grid(name, where / str(seed) / 'crossword.txt', where / str(seed) / 'vocabulary.txt')
                for name, seed in zip(names, seeds) if wanted(name)]


WHOLE_AND_CUT = ['american', 'american-cut']
# Seconds on one core: the inputs above it run again on more cores.  The
# core-count targets of bench/targets.toml select by the same threshold
# (`over`), so a change here goes there too.
RERUN_OVER = 2.0
SUITES = {s.name: s for s in [
    Suite('standard', 'The 72 standard grids (bench/grids/standard)', WHOLE_AND_CUT,
          Files(GRIDS / 'standard')),
    Suite('no-filling', 'Over-constrained grids with no filling (bench/grids/no-filling)', WHOLE_AND_CUT,
          Files(GRIDS / 'no-filling')),
    Suite('own', 'Our own grids (bench/grids: open squares, blocked 15 × 15 and 21 × 21, two slot orders)',
          WHOLE_AND_CUT, Files(GRIDS)),
    Suite('fresh', 'Fresh templates (bench/grids/fresh: seeds 5001–5020 at 15 × 15, 5101–5110 at 21 × 21)',
          ['american', 'large'], Files(GRIDS / 'fresh')),
    Suite('shuffled', 'The ten standard 15 × 15 grids with three shuffles of the american list',
          ['shuffle-1', 'shuffle-2', 'shuffle-3'], Files(GRIDS / 'standard', '15.*.txt')),
    Suite('sizes', 'Annealed templates of growing size (bench/grids/sizes, runs of 3 to 8)', ['large'],
          Files(GRIDS / 'sizes'), how_far=True),
    Suite('squares', 'K disjoint 4 × 4 squares, the 4-letter words and 8K planted ones', ['generated'],
          Generated('squares'), how_far=True),
    Suite('planted', 'K disjoint 4 × 4 squares, only the 8K planted words', ['generated'],
          Generated('planted'), how_far=True),
    Suite('ones', 'A row of N one-cell slots', ['generated'], Generated('ones')),
    Suite('crossed', 'The row of N one-cell slots crossed by a 2-letter slot', ['generated'],
          Generated('crossed')),
    Suite('ladder', 'A ladder N wide and 2 high of crossing 2-cell slots, no dead end', ['generated'],
          Generated('ladder')),
    Suite('scarce', 'The first 200 instances of the differential test\'s scarce profile: up to 40 small '
          'parts, as many entries as slots', ['generated'], Instances('scarce', 200)),
    Suite('threads', 'Core counts: the standard grids, those over 2 s on one core again on more',
          WHOLE_AND_CUT, Files(GRIDS / 'standard'), more_cores_of='standard', rerun_over=RERUN_OVER),
    Suite('fresh-threads', 'Core counts: the fresh templates, those over 2 s on one core again on more',
          ['american', 'large'], Files(GRIDS / 'fresh'), more_cores_of='fresh', rerun_over=RERUN_OVER),
    Suite('own-threads', 'Core counts: our own grids, those over 2 s on one core again on more',
          WHOLE_AND_CUT, Files(GRIDS), more_cores_of='own', rerun_over=RERUN_OVER),
    # Every one of them: the dead-end target compares each refutation on
    # 8 cores with one core's, and some take under 2 s.
    Suite('no-filling-threads', 'Core counts: the no-filling grids, every one again on more',
          WHOLE_AND_CUT, Files(GRIDS / 'no-filling'), more_cores_of='no-filling', rerun_over=0.0),
]}

# --quick: hard grids for a turn of work on the search, whole and cut list.
QUICK_SUITES = {'standard': WHOLE_AND_CUT, 'own': WHOLE_AND_CUT, 'no-filling': WHOLE_AND_CUT}
QUICK_GRIDS = ['15.06', '15.10', '21.05', '21.10', '23.04', '23.08', 'open-6x6.across-down',
               'over-11x11-a', 'over-11x11-b', 'over-13x13-a']
