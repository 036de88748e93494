#!/usr/bin/env python3
"""The search benchmark's one command: runs the program, and peers beside
it when asked, on the benchmark grids and generated inputs, checks every
filling, tabulates time, memory and the search's counters, and scores the
targets of bench/targets.toml.  bench/README.md tells how to run it;
`bench/run.py --help` lists the options.  The code is the package
bench/crossbench/, one concern per module.

Python 3.11 or later (for tomllib), standard library only.
"""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree

if sys.version_info < (3, 11):
    sys.exit('bench/run.py: needs Python 3.11 or later (tomllib)')

from crossbench.cli import entry  # noqa: E402  (bench/ is on sys.path as this script's folder)

if __name__ == '__main__':
    sys.exit(entry())
