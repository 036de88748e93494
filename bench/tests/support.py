"""Puts bench/ on the import path, as bench/run.py has it, and keeps byte
code out of the tree."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True
BENCH = str(Path(__file__).resolve().parent.parent)
if BENCH not in sys.path:
    sys.path.insert(0, BENCH)
