"""The search benchmark as a package: bench/run.py is its command, and
bench/seeds.py compares two builds over seeds.

It runs the program, and optionally peers (Qxw, Gecode's crossword example,
an earlier build of ours), on benchmark grids with real word lists and on
generated inputs, each run pinned to processors of its own under a time
cap; checks every filling printed; tabulates time, peak memory and the
search's counters; and scores the open targets, which live as data in
bench/targets.toml.  One module per concern:

  tools      what the machine must provide, and the one-line Missing error
  grids      reading a crossword.txt
  wordlists  the word lists a grid is run with
  suites     the suites: which inputs each one runs
  filling    the filling check, shared by every program
  counters   parsing the search's counters from the driver's standard error
  runner     pinning, capped runs under GNU time, the pool of processors
  builds     building ours and an earlier build of ours
  qxw        Qxw as a peer
  gecode     Gecode's crossword example as a peer
  session    running a selection: inputs, runs, the checks across runs
  targets    the generic scorer of bench/targets.toml
  tables     the report's tables
  cactus     the cactus plot as SVG
  readme     the generated part of bench/README.md
  cli        the options of bench/run.py
  seeds      two builds' searches over several seeds, for bench/seeds.py
"""
