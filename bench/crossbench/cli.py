"""The options of bench/run.py, and the run they ask for.

Without a choice of suites it runs every suite with every list that suite
runs (a full run), which alone rewrites the scoreboard in bench/README.md
and the cactus plot; --quick runs a handful of hard grids while working
on the search; --suites, --grids and --lists narrow any selection.  Runs
are pinned to the first -j processors the script may use: one core each,
side by side, by default; --cores C gives each run C cores, one run at a
time.  Peers are columns beside ours: --peers qxw,gecode (Gecode's files
from --peer-files DIR) and --vs REVISION|DIR (an earlier build of ours).
Exit status 0, 1 when an output is wrong or disagrees with another, 2 when
something the run needs is missing (one line says what).
"""

import argparse
import fnmatch
import os
import sys
import time
from pathlib import Path

from . import builds, cactus, readme, session, tables, targets
from .gecode import Gecode
from .qxw import Qxw
from .runner import processors
from .tables import counted
from .suites import QUICK_GRIDS, QUICK_SUITES, SUITES
from .tools import Missing, require_basics
from .wordlists import DESCRIPTIONS, WordLists, dictionaries_for

REPO = Path(__file__).resolve().parent.parent.parent
CACTUS = REPO / 'bench' / 'cactus.svg'
PEERS = ('qxw', 'gecode')


QUICK_TIME = ('about 6 min 40 s on one processor (-j 1), roughly 1/j of that on j processors '
              '(the build not counted)')
THREADS = '1,2,4,8,15'


def parse_args(argv):
    default_jobs = min(4, os.cpu_count() or 1)
    parser = argparse.ArgumentParser(
        prog='bench/run.py', description='The search benchmark: ours, and peers beside it, on the benchmark grids. '
        'Without --quick or --suites it runs every suite with its own lists (a full run), which alone '
        'rewrites the scoreboard in bench/README.md.')
    which = parser.add_mutually_exclusive_group()
    which.add_argument('--quick', action='store_true',
                       help='ten hard grids with the whole and the cut list, on one core each; no plain '
                            f'search, README untouched; takes {QUICK_TIME}')
    which.add_argument('--suites', help='comma-separated suites (default: every suite, a full run): '
                       + ', '.join(SUITES))
    parser.add_argument('--grids', help='comma-separated shell patterns of grid names, e.g. "15.*,open-*" '
                                        '(default: every grid of the suites; with --quick its ten)')
    parser.add_argument('--lists', help='comma-separated word lists (default: the lists each suite runs): '
                        + ', '.join(DESCRIPTIONS))
    parser.add_argument('-j', '--jobs', type=int, default=default_jobs, metavar='N',
                        help='processors to use, the first N this script may run on (default: 4, or every '
                             f'processor when there are fewer; here {default_jobs})')
    parser.add_argument('--cores', type=int, default=1,
                        help='cores for each run (default: 1, runs side by side, each on a core of its own; '
                             'more: one run at a time)')
    parser.add_argument('--threads', default=THREADS, metavar='COUNTS',
                        help='core counts of the core-count suites, comma-separated (default: '
                             f'{THREADS}; the counts above -j are left out, and the report says so)')
    parser.add_argument('--cap', type=float,
                        help='seconds per run (default: the cap of bench/targets.toml, 60)')
    parser.add_argument('--peers', help='comma-separated peers beside ours: qxw, gecode (default: none)')
    parser.add_argument('--peer-files', type=Path, metavar='DIR',
                        help='folder holding Gecode 6.2.0\'s examples/crossword.cpp and examples/scowl.hpp '
                             '(needed by --peers gecode)')
    parser.add_argument('--vs', action='append', default=[], metavar='REVISION|DIR',
                        help='an earlier build of ours beside it: a revision, built in vs-COMMIT/ '
                             'under build-bench/ (or under --build-dir), or a build folder taken as it is; '
                             'may be repeated (default: none)')
    parser.add_argument('--build-dir', type=Path, metavar='DIR',
                        help='take ours from this build folder as it is (default: build the working tree '
                             'in build-bench/ at the top of the repository, as a Release build)')
    parser.add_argument('--no-plain', action='store_true',
                        help='skip the plain search (default: run it, except with --quick)')
    parser.add_argument('--no-counters', action='store_true',
                        help='skip the driver runs that read the search\'s counters, which halves the time '
                             '(default: run them)')
    far = parser.add_mutually_exclusive_group()
    far.add_argument('--how-far', action='store_true',
                     help='tell how far every search stopped at the cap got (default: only in the suites '
                          'sizes, squares and planted)')
    far.add_argument('--no-how-far', action='store_true', help='not even in those suites')
    output = parser.add_mutually_exclusive_group()
    output.add_argument('--write-readme', action='store_true',
                        help='write the scoreboard even for a subset (default: only a full run writes it)')
    output.add_argument('--no-readme', action='store_true', help='never write bench/README.md')
    return parser.parse_args(argv)


def selection(args):
    """({suite: lists} to run, {suite: seconds on one core above which its
    inputs also run on more cores})."""
    if args.quick:
        chosen = {s: list(lists) for s, lists in QUICK_SUITES.items()}
    elif args.suites:
        chosen = {}
        for name in args.suites.split(','):
            if name not in SUITES:
                raise Missing(f'no suite {name}: choose from {", ".join(SUITES)}')
            chosen[name] = list(SUITES[name].lists)
    else:
        chosen = {name: list(s.lists) for name, s in SUITES.items()}
    # A core-count suite stands for its base suite, whose inputs over the
    # threshold on one core also run on more cores.
    more = {}
    for name in list(chosen):
        base = SUITES[name].more_cores_of
        if base:
            lists = chosen.pop(name)
            chosen[base] = list(dict.fromkeys(chosen.get(base, []) + lists))
            more[base] = SUITES[name].rerun_over
    if args.lists:
        keep = args.lists.split(',')
        for name in keep:
            if name not in DESCRIPTIONS:
                raise Missing(f'no word list {name}: choose from {", ".join(DESCRIPTIONS)}')
        # A real-grid suite runs any real list asked for; generated inputs their own.
        chosen = {s: ([n for n in keep if n != 'generated'] if SUITES[s].real
                      else [n for n in lists if n in keep]) for s, lists in chosen.items()}
    return {s: lists for s, lists in chosen.items() if lists}, more


def counts(text):
    try:
        values = sorted({int(c) for c in text.split(',')} | {1})
    except ValueError:
        values = [0]
    if min(values) < 1:
        raise Missing(f'--threads {text}: comma-separated positive core counts')
    return values


def peer_names(args):
    names = [p for p in (args.peers or '').split(',') if p]
    for name in names:
        if name not in PEERS:
            raise Missing(f'no peer {name}: choose from {", ".join(PEERS)} (and --vs for a build of ours)')
    return names


def peers_asked(args, out):
    names = peer_names(args)
    made = []
    for name in names:
        made.append(Qxw(out / 'data') if name == 'qxw' else Gecode(args.peer_files, out))
    return made


def expected(suite, list_name):
    """The grid names of a complete run of a suite with a list: none for
    a list the suite does not run unasked, so that a target naming the
    lists of several suites expects each suite's own."""
    s = SUITES.get(suite)
    if s is None or list_name not in s.lists:
        return []
    return s.names()


def rerun_text(more_cores):
    """The header's words for the inputs run again on more cores."""
    over = sorted({t for t in more_cores.values() if t})
    every = sorted(s for s, t in more_cores.items() if not t)
    parts = [f'the inputs over {t:g} s on one core' for t in over]
    parts += [f'every {s} grid' for s in every]
    return ' and '.join(parts)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    defaults, target_list = targets.load()
    cap = args.cap or defaults.get('cap', 60.0)
    chosen, more_cores = selection(args)
    if not chosen:
        raise Missing('no suite or list left to run')
    patterns = args.grids.split(',') if args.grids else (QUICK_GRIDS if args.quick else ['*'])
    wanted = lambda name: any(fnmatch.fnmatchcase(name, p) for p in patterns)  # noqa: E731
    cpus = processors(args.jobs)
    if args.cores > len(cpus):
        raise Missing(f'--cores {args.cores}: more than the {counted(len(cpus), "processor")} of -j')
    core_counts = counts(args.threads)

    lists_used = {n for lists in chosen.values() for n in lists}
    dictionaries = dictionaries_for(lists_used | ({'american'} if {'squares', 'planted'} & chosen.keys() else set()))
    require_basics(dictionaries)
    work = args.build_dir.resolve() if args.build_dir else REPO / 'build-bench'
    out = work / 'bench-out'
    peers = peers_asked(args, out)
    ours = builds.under_test(REPO, args.build_dir)
    earlier = [builds.earlier(REPO, which, work) for which in args.vs]
    wordlists = WordLists(out / 'data')

    cases = session.prepare(out, chosen, wanted, wordlists)
    if not cases:
        raise Missing('no grid matches the selection')
    start = time.monotonic()
    runner = session.Session(out, [ours] + earlier, peers, cpus, cap, args.cores, core_counts, more_cores,
                             counters=not args.no_counters, plain=not args.no_plain and not args.quick,
                             how_far=True if args.how_far else False if args.no_how_far or args.quick else None)
    runs = runner.run(cases)
    wall = time.monotonic() - start

    rows = targets.score_all(runs, defaults, target_list, expected)
    lists = sorted({c.vocabulary.path: c.vocabulary for c in cases if c.list_name in ('american', 'large')}.values(),
                   key=lambda v: v.name)
    larger = runner.larger_counts()
    skipped = [c for c in core_counts if c > len(cpus)] if more_cores else []
    head = tables.header([ours] + earlier, peers, cpus, args.cores, cap, wall, lists, larger, skipped,
                         rerun_text(more_cores))
    text = tables.report(runs, SUITES, head, rows)
    print(text)
    full = not args.quick and not args.suites and not args.grids and not args.lists and cap == defaults.get('cap', 60.0) \
        and not args.no_plain and not args.no_counters and args.build_dir is None
    if args.write_readme or (full and not args.no_readme):
        readme.write(text)
        plot = cactus.from_runs(runs, cap)
        if plot:
            CACTUS.write_text(plot)
        print(f'scoreboard written to {readme.README.relative_to(REPO)}', file=sys.stderr)
    bad = [r for r in runs if r.problems]
    if bad:
        print(f'{len(bad)} run(s) went wrong: ' + ', '.join(session.describe(r) for r in bad), file=sys.stderr)
        return 1
    return 0


def entry():
    try:
        return main()
    except Missing as missing:
        print(f'bench/run.py: {missing}', file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return 130
