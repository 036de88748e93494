#!/usr/bin/env python3
"""Two builds of the search over several seeds, one core a run, side by
side: the dead ends and time of each input at each seed, their ratios, and
whether every run printed the same filling.  For judging a change to the
search's order, which one seed cannot tell from luck (bench/README.md).

    bench/seeds.py --vs OLD_BUILD [--build NEW_BUILD] [--seeds 0,1,2] [-j N] [--cap S] FOLDER...

A build is a build folder holding bench/crossword_bench; a FOLDER holds
vocabulary.txt and crossword.txt, such as the run folders that
bench/run.py leaves under build-bench/bench-out/runs/.  The runs happen in
copies of the inputs under build-bench/bench-out/seeds/ (or --work DIR),
with each run's output.  Exit 1 when two runs of an input printed
different fillings, 2 when something is missing.

Python 3, standard library only.
"""

import argparse
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the tree

from crossbench import seeds  # noqa: E402  (bench/ is on sys.path as this script's folder)
from crossbench.tools import Missing, require_commands  # noqa: E402


def driver_of(folder):
    driver = Path(folder) / 'bench' / 'crossword_bench'
    if not driver.is_file():
        raise Missing(f'no {driver}: give a build folder of this project (cmake --build DIR)')
    return driver.resolve()


def main():
    top = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--vs', required=True, metavar='OLD_BUILD', help='the build compared against')
    parser.add_argument('--build', default=str(top / 'build-bench'), metavar='NEW_BUILD',
                        help='the build judged (default: build-bench, where bench/run.py builds)')
    parser.add_argument('--seeds', default='0,1,2', help='comma-separated seeds, 0 for none (default: 0,1,2)')
    parser.add_argument('-j', '--jobs', type=int, default=4, help='processors, one run each (default: 4)')
    parser.add_argument('--cap', type=float, default=60.0, help='seconds a run (default: 60)')
    parser.add_argument('--work', default=str(top / 'build-bench' / 'bench-out' / 'seeds'), metavar='DIR',
                        help='where the runs happen, in copies of the inputs (default: build-bench/bench-out/seeds)')
    parser.add_argument('folders', nargs='+', metavar='FOLDER')
    args = parser.parse_args()
    try:
        require_commands('taskset')
        old, new = driver_of(args.vs), driver_of(args.build)
        folders = [Path(f).resolve() for f in args.folders]
        for f in folders:
            if not (f / 'vocabulary.txt').is_file() or not (f / 'crossword.txt').is_file():
                raise Missing(f'{f} holds no vocabulary.txt and crossword.txt')
        seed_list = [int(s) for s in args.seeds.split(',') if s.strip()]
    except Missing as missing:
        print(f'bench/seeds.py: {missing}', file=sys.stderr)
        return 2
    except ValueError:
        print(f'bench/seeds.py: --seeds takes whole numbers: {args.seeds}', file=sys.stderr)
        return 2
    builds = [('old', old), ('new', new)]
    runs = seeds.run_all(builds, folders, seed_list, args.cap, args.jobs, Path(args.work),
                         lambda run, done, total: print(f'\r{done}/{total} runs', end='', file=sys.stderr))
    print(file=sys.stderr)
    by = seeds.by_key(runs)

    def count(run):
        if run.dead_ends is None:
            return 'none'
        return ('>= ' if run.capped else '') + str(run.dead_ends)

    print(f'{"input":40} {"seed":>4} {"old dead ends":>14} {"new dead ends":>14} {"ratio":>6} {"old s":>7} {"new s":>7}')
    for folder in folders:
        name = '/'.join(folder.parts[-3:])
        for seed in seed_list:
            a, b = by[('old', folder, seed)], by[('new', folder, seed)]
            ratio = f'{b.dead_ends / a.dead_ends:.2f}' if a.dead_ends and b.dead_ends is not None else ''
            print(f'{name[-40:]:40} {seed:>4} {count(a):>14} {count(b):>14} {ratio:>6} {a.seconds:7.2f} {b.seconds:7.2f}')
    s = seeds.summary(runs, 'old', 'new')
    if s['runs']:
        at_least = ' (some runs stopped at the cap: their counts are how far they got)' if s['at_least'] else ''
        print(f'\n{s["runs"]} runs{at_least}: new against old, dead ends {s["dead_ends"][1]} against '
              f'{s["dead_ends"][0]} ({s["dead_ends"][1] / max(s["dead_ends"][0], 1):.3f}), geometric mean '
              f'of the ratios {s["geomean"]:.3f}, fewer in {s["fewer"]} runs and more in {s["more"]}; time '
              f'{s["seconds"][1]:.1f} s against {s["seconds"][0]:.1f} s ({s["seconds"][1] / max(s["seconds"][0], 1e-9):.3f})')
    bad = seeds.mismatches(runs)
    for folder in bad:
        print(f'MISMATCH: the runs of {folder} printed different fillings', file=sys.stderr)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
