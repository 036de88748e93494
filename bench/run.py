#!/usr/bin/env python3
"""The search benchmark: runs the program on benchmark grids with real word
lists and on generated inputs, and tabulates time, memory and search effort.

Runs come in suites, each a set of grids with the word lists it is run
with (bench/README.md, "Suites", lists them).  For each grid and list it
runs, in a folder of its own holding vocabulary.txt and crossword.txt:
  - the program itself (stdin from /dev/null, wall time, capped at 60 s),
    under GNU time for its peak resident memory;
  - `crossword_bench fast`, for the search's counts: when the program
    finished, to the end (it repeats the same search); when the program
    was stopped at the cap, with --progress for as long again, to tell how
    far the search got;
  - `crossword_bench plain`, the plain chronological search, capped at 5 s.
The threads suite runs `crossword_bench fast --threads N` instead, under
GNU time, at each thread count.  The program's output (less the closing
prompt) is compared with the plain search's wherever that finishes, with
the other build's in a comparison, and across thread counts; every printed
filling is checked on its own: each slot holds a word of the list,
crossings agree, no word is used more often than listed.  A mismatch, a
bad filling or a crash makes the script exit 1; targets that are not met
do not.

The tables and the scoring of the targets go to standard output and, on
a run of the whole default set or of --all, into bench/README.md between
the markers of its "Search benchmark" section; the cactus plot
bench/cactus.svg (standard grids settled against time, the program's line
from that table and one line for each peer from the shared benchmarks
README) is then drawn again from it.  --plot only redraws the plot from
the table as it stands, without running anything.

    bench/run.py [--all | --suites NAME,... | --quick] [-j N]
                 [--grids PATTERN,...] [--lists NAME,...] [--threads N,...]
                 [--cap SECONDS] [--no-plain] [--no-how-far]
                 [--build-dir DIR] [--compare DIR|REVISION]
                 [--write-readme | --no-readme]
    bench/run.py --plot

Python 3 standard library, and matplotlib for the plot.  Needs cmake,
ninja, g++ and git, and installs the Debian packages wamerican,
wamerican-large, time and python3-matplotlib when they are missing.
"""

import argparse
import concurrent.futures
import datetime
import fnmatch
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import Counter
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in bench/ for the module below
import make_inputs  # noqa: E402  (bench/make_inputs.py)

REPO = Path(__file__).resolve().parent.parent
BENCH = REPO / 'bench'
SHARED = REPO.parent / 'shared' / 'benchmarks'
README = BENCH / 'README.md'
CACTUS = BENCH / 'cactus.svg'
BEGIN_MARK = '<!-- search-benchmark:begin (written by bench/run.py) -->'
END_MARK = '<!-- search-benchmark:end -->'

PROGRAM_CAP = 60.0     # seconds for one run of the program (--cap changes it)
PLAIN_CAP = 5.0        # seconds for one run of the plain search
PLAIN_MAX_SLOTS = 5000  # the plain search recurses once per slot
PROMPT = b'press any key'
TIME = '/usr/bin/time'

# name: (dictionary file, Debian package that ships it)
DICTIONARIES = {
    'american': ('/usr/share/dict/american-english', 'wamerican'),
    'large': ('/usr/share/dict/american-english-large', 'wamerican-large'),
}

# The word lists, by the name the tables show.
LISTS = {
    'american': 'the lower-case a-z words of american-english, each once, in file order',
    'american-cut': 'the same, cut down to the lengths of the grid\'s slots',
    'american-raw': 'american-english exactly as Debian installs it',
    'large': 'the lower-case a-z words of american-english-large, each once, in file order',
    'large-raw': 'american-english-large exactly as Debian installs it',
    'shuffle-1': 'the american list shuffled with seed 1',
    'shuffle-2': 'the american list shuffled with seed 2',
    'shuffle-3': 'the american list shuffled with seed 3',
    'generated': 'the generated input\'s own vocabulary',
}
SHUFFLES = {'shuffle-1': 1, 'shuffle-2': 2, 'shuffle-3': 3}
# Lists whose file is the same for every grid, so that a no-slot run of
# it measures what loading and listing alone cost.
FIXED_LISTS = ('american', 'american-raw', 'large', 'large-raw', *SHUFFLES)


# ----------------------------------------------------------------- set-up

apt_updated = False


def apt_install(packages):
    global apt_updated
    if os.geteuid() != 0:
        sys.exit(f'missing {" ".join(packages)}: install them (apt-get install) and run again')
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    if not apt_updated:
        subprocess.run(['apt-get', 'update', '-q'], check=True, env=env)
        apt_updated = True
    subprocess.run(['apt-get', 'install', '-y', '-q', *packages], check=True, env=env)


def ensure_tools():
    missing = [package for path, package in DICTIONARIES.values() if not Path(path).exists()]
    if not Path(TIME).exists():
        missing.append('time')
    if missing:
        apt_install(missing)


def write_if_changed(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)
    return path


def build(build_dir, source=REPO):
    subprocess.run(['cmake', '-S', str(source), '-B', str(build_dir), '-G', 'Ninja',
                    '-DCMAKE_BUILD_TYPE=Release'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', str(build_dir), '--target', 'crossword', 'crossword_bench'],
                   check=True, stdout=subprocess.DEVNULL)


class Build:
    def __init__(self, label, folder, origin):
        self.label = label    # '' for a run of one build, else 'before' or 'after'
        self.folder = folder
        self.origin = origin  # what it was built from, for the header
        self.program = folder / 'crossword'
        self.bench = folder / 'bench' / 'crossword_bench'
        for binary in (self.program, self.bench):
            if not binary.exists():
                sys.exit(f'{binary} is missing: build the targets crossword and crossword_bench')


def revision(path=REPO):
    try:
        head = subprocess.run(['git', '-C', str(path), 'log', '-1', '--format=%h (%cs)'],
                              capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(['git', '-C', str(path), 'status', '--porcelain', '--', 'puzzle',
                                'solver', 'console'], capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return 'unknown'
    return head + (' (with uncommitted changes under puzzle/, solver/ or console/)' if dirty else '')


def other_build(which, work):
    """The build to compare with: a build folder taken as it is, or a git
    revision of this repository, exported with git archive and built in
    WORK/compare-<commit>/ (kept for the next run)."""
    path = Path(which)
    if path.is_dir():
        return Build('before', path.resolve(), f'the build in {path.resolve()}')
    try:
        commit = subprocess.run(['git', '-C', str(REPO), 'rev-parse', '--verify', '--quiet',
                                 f'{which}^{{commit}}'], capture_output=True, text=True,
                                check=True).stdout.strip()
    except subprocess.CalledProcessError:
        sys.exit(f'--compare {which}: neither a build folder nor a revision of this repository')
    folder = work / f'compare-{commit[:12]}'
    source = folder / 'src'
    if not (source / 'CMakeLists.txt').exists():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(['git', '-C', str(REPO), 'archive', commit], check=True,
                                 capture_output=True).stdout
        subprocess.run(['tar', '-x', '-C', str(source)], input=archive, check=True)
    print(f'building {which} ({commit[:12]}) in {folder / "build"}', file=sys.stderr)
    build(folder / 'build', source)
    short = subprocess.run(['git', '-C', str(REPO), 'log', '-1', '--format=%h (%cs)', commit],
                           capture_output=True, text=True).stdout.strip()
    return Build('before', folder / 'build', f'commit {short}, built in {folder / "build"}')


# ------------------------------------------------------------------ grids

class Grid:
    def __init__(self, name, path, vocabulary=None):
        self.name = name      # shown in the table
        self.path = path      # its crossword.txt
        self.vocabulary = vocabulary  # a generated input's own vocabulary.txt
        self._slots = None
        fields = path.read_bytes().split(maxsplit=2)
        self.width, self.height = int(fields[0]), int(fields[1])

    @property
    def slots(self):
        if self._slots is None:
            fields = self.path.read_text().split()
            self._slots = [(int(fields[i]), int(fields[i + 1]), int(fields[i + 2]), fields[i + 3])
                           for i in range(2, len(fields) - 3, 4)]
        return self._slots


def grid_files(folder, pattern='*.txt'):
    return [Grid(p.stem, p) for p in sorted(folder.glob(pattern))]


class Suite:
    def __init__(self, name, title, lists, grids, plain=True, how_far=False):
        self.name = name
        self.title = title
        self.lists = lists    # the word lists it runs with
        self._grids = grids   # a function: the work folder -> its grids
        self.plain = plain    # run the plain search too
        self.how_far = how_far  # by default, tell how far a search stopped at the cap got

    def grids(self, work, wanted):
        return self._grids(work, wanted)


def generated(kind):
    def grids(work, wanted):
        result = []
        for count in make_inputs.SIZES[kind]:
            name = f'{kind}-{count}'
            if wanted(name):
                folder = make_inputs.write(kind, count, work / 'bench-inputs' / name)
                result.append(Grid(name, folder / 'crossword.txt', folder / 'vocabulary.txt'))
        return result
    return grids


def files(folder, pattern='*.txt'):
    return lambda work, wanted: [g for g in grid_files(folder, pattern) if wanted(g.name)]


SUITES = {s.name: s for s in [
    Suite('own', 'Our own grids (bench/grids: open squares, American-style 15 × 15 and 21 × 21, two slot orders)',
          ['american', 'american-cut', 'large'], files(BENCH / 'grids')),
    Suite('no-filling', 'Over-constrained grids with no filling (../shared/benchmarks/no-filling)',
          ['american'], files(SHARED / 'no-filling')),
    Suite('standard', 'The 72 standard grids (../shared/benchmarks/grids)',
          ['american', 'american-cut', 'american-raw', 'large-raw'], files(SHARED / 'grids')),
    Suite('fresh', 'Twenty fresh templates (bench/grids/fresh: seeds not used before)',
          ['american', 'american-cut'], files(BENCH / 'grids' / 'fresh')),
    Suite('shuffled', 'The ten standard 15 × 15 grids with three shuffles of the american list',
          list(SHUFFLES), files(SHARED / 'grids', '15.*.txt')),
    Suite('sizes', 'American-style templates of growing size (bench/grids/sizes, runs of 3 to 8)',
          ['large'], files(BENCH / 'grids' / 'sizes'), how_far=True),
    Suite('squares', 'Disjoint 4 × 4 squares (bench/make_inputs.py squares K)',
          ['generated'], generated('squares'), how_far=True),
    Suite('ones', 'A row of N one-cell slots (bench/make_inputs.py ones N)',
          ['generated'], generated('ones')),
    Suite('crossed', 'The row crossed by a 2-letter slot (bench/make_inputs.py crossed N)',
          ['generated'], generated('crossed')),
    Suite('threads', 'Thread counts: crossword_bench fast --threads N on the standard grids',
          ['american', 'american-cut'], files(SHARED / 'grids'), plain=False),
]}
# The run without options: what the benchmark ran before the suites came.
DEFAULT = {'own': ['american', 'large'], 'no-filling': ['american'], 'standard': ['american']}
# --quick: hard grids for a turn of work on the search.
QUICK_GRIDS = ['15.04', '15.06', '15.07', '15.10', '21.10', '23.06', '23.10',
               'open-6x6.across-down', 'over-11x11-a', 'over-13x13-a']
QUICK = {'own': ['american', 'american-cut'], 'no-filling': ['american'],
         'standard': ['american', 'american-cut']}
THREAD_GRIDS = 10  # the slowest this many per list get the thread counts above 1


# ------------------------------------------------------------- word lists

class Vocabulary:
    def __init__(self, path, words):
        self.path = path
        self.counts = Counter(words)
        self.lengths = Counter(len(w) for w in words)
        self.size = len(words)
        self.bytes = path.stat().st_size


class WordLists:
    """Makes each list once, into the work folder's bench-data."""

    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.cache = {}
        self.lock = threading.Lock()

    def _american(self):
        return self.fixed('american')

    def fixed(self, name):
        with self.lock:
            if name in self.cache:
                return self.cache[name]
        if name in ('american', 'large'):
            words = make_inputs.az_words(DICTIONARIES[name][0])
            path = write_if_changed(self.data_dir / f'{name}.txt', b''.join(w + b'\n' for w in words))
        elif name.endswith('-raw'):
            path = Path(DICTIONARIES[name[:-4]][0])
            words = path.read_bytes().split()
        else:
            words = list(self._american().counts)  # each once, in file order
            random.Random(SHUFFLES[name]).shuffle(words)
            path = write_if_changed(self.data_dir / f'{name}.txt', b''.join(w + b'\n' for w in words))
        vocabulary = Vocabulary(path, words)
        with self.lock:
            self.cache[name] = vocabulary
        return vocabulary

    def for_grid(self, name, grid):
        if name == 'generated':
            return Vocabulary(grid.vocabulary, grid.vocabulary.read_bytes().split())
        if name != 'american-cut':
            return self.fixed(name)
        lengths = sorted({s[2] for s in grid.slots})
        key = 'american-cut-' + '-'.join(map(str, lengths))
        with self.lock:
            if key in self.cache:
                return self.cache[key]
        words = [w for w in self._american().counts if len(w) in lengths]
        path = write_if_changed(self.data_dir / 'cut' / f'{"-".join(map(str, lengths))}.txt',
                                b''.join(w + b'\n' for w in words))
        vocabulary = Vocabulary(path, words)
        with self.lock:
            self.cache[key] = vocabulary
        return vocabulary


# ---------------------------------------------------------------- running

def pinned(command, cpus):
    """command confined to the given processors by taskset, which execs it,
    so that its threads and children inherit the set; as it is when cpus
    is None."""
    if not cpus:
        return command
    return ['taskset', '-c', ','.join(map(str, cpus)), *command]


def run_measured(command, folder, cap, tag, cpus=None):
    """Runs command under GNU time in folder with stdin from /dev/null, its
    output into TAG.out and TAG.err, on the processors cpus.  Returns (wall
    seconds, timed out, exit status, peak RSS in KiB).  GNU time is tiny,
    so its child's peak is not inflated by a large parent's memory, which a
    child exec'd from this script would inherit."""
    rss_path = folder / f'{tag}.rss'
    rss_path.unlink(missing_ok=True)
    seconds, timed_out, status = run_capped([TIME, '-f', '%M', '-o', str(rss_path), *command],
                                            folder, cap, tag, kill_children, cpus)
    rss = None
    try:
        rss = int(rss_path.read_text().split()[-1])
    except (OSError, ValueError, IndexError):
        pass
    return seconds, timed_out, status, rss


def kill_children(pid):
    """Kills the command that GNU time runs, so that time still reports its
    peak memory; the whole process group when that command is not found."""
    try:
        children = Path(f'/proc/{pid}/task/{pid}/children').read_text().split()
    except OSError:
        children = []
    if not children:
        kill_group(pid)
    for child in children:
        try:
            os.kill(int(child), signal.SIGKILL)
        except ProcessLookupError:
            pass


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run_capped(command, folder, cap, tag, kill=kill_group, cpus=None):
    """Runs command in folder with stdin from /dev/null, its output into
    TAG.out and TAG.err, on the processors cpus; past cap seconds kill(pid)
    stops it.  Returns (wall seconds, timed out, exit status).  The wait
    blocks in waitpid: subprocess's own timeouts poll, in steps of up to
    50 ms, which would blur short times."""
    with open(folder / f'{tag}.out', 'wb') as out, open(folder / f'{tag}.err', 'wb') as err:
        start = time.monotonic()
        process = subprocess.Popen(pinned(command, cpus), cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=err, start_new_session=True)
        fired = threading.Event()

        def stop():
            fired.set()
            kill(process.pid)

        timer = threading.Timer(cap, stop)
        timer.start()
        status = process.wait()
        seconds = time.monotonic() - start
        timer.cancel()
        # Whatever the stopped command left running in its group goes too.
        if fired.is_set():
            kill_group(process.pid)
    return seconds, fired.is_set(), status


def parse_stats(err_path):
    """The driver's closing stats line, or else its last progress line
    (with 'partial' set); None when there is neither."""
    last = None
    for line in err_path.read_text(errors='replace').splitlines():
        if line.startswith('stats '):
            return dict(field.split('=', 1) for field in line.split()[1:])
        if line.startswith('progress '):
            last = line
    if last is None:
        return None
    stats = dict(field.split('=', 1) for field in last.split()[1:])
    stats['partial'] = '1'
    return stats


def answer_lines(output):
    """The lines after the listing and the size lines: the grid rows or the
    failure line.  No word of the lists run here is "Field.size()", so no
    word can pass for the size line that ends the listing."""
    lines = output.split(b'\n')
    for i, line in enumerate(lines):
        if line.startswith(b'Field.size() '):
            return lines[i + 2:]
    return None


def check_filling(grid, output, vocabulary):
    """None when the output's grid is a filling of grid from vocabulary (or
    the failure line); otherwise what is wrong with it."""
    lines = answer_lines(output)
    if lines is None:
        return 'no size lines in the output'
    if lines[:1] == [b'not solushion']:
        return None
    rows = lines[:grid.height]
    if len(rows) < grid.height or any(len(r) != grid.width for r in rows):
        return 'the grid rows do not match the grid size'
    uses = Counter()
    covered = set()
    for x, y, length, direction in grid.slots:
        cells = [(x + i, y) if direction == 'h' else (x, y + i) if direction == 'v' else (x, y)
                 for i in range(length)]
        covered.update(cells)
        word = bytes(rows[cy][cx] for cx, cy in cells)
        if word not in vocabulary:
            return f'slot {x} {y} {length} {direction} holds "{word.decode(errors="replace")}", not a word of the list'
        uses[word] += 1
    twice = [w.decode(errors='replace') for w, n in uses.items() if n > vocabulary[w]]
    if twice:
        return f'used more often than listed: {", ".join(twice[:5])}'
    for cy, row in enumerate(rows):
        for cx, letter in enumerate(row):
            if letter != ord(' ') and (cx, cy) not in covered:
                return f'cell {cx} {cy} holds a letter but lies in no slot'
    return None


class Result:
    def __init__(self, suite, grid, list_name, build, threads=None):
        self.suite = suite
        self.grid = grid
        self.list_name = list_name
        self.build = build
        self.threads = threads     # the thread count of a threads-suite run
        self.cpus = None           # the processors it was pinned to
        self.cores = None          # how many it had
        self.folder = None
        self.words = 0             # list words of a length some slot has
        self.seconds = None        # the measured run's wall time
        self.timed_out = False     # it ran into the cap
        self.cap = PROGRAM_CAP
        self.status = None         # its exit status
        self.rss = None            # its peak resident memory, KiB
        self.answer = None         # 'filled' or 'none' when it finished
        self.digest = None         # SHA-256 of its output less the prompt, for comparisons
        self.stats = None          # crossword_bench fast's counts ('partial' when stopped)
        self.unsupported = False   # the build's driver rejected an option
        self.plain_seconds = None  # the plain search's wall time
        self.plain_timed_out = False
        self.plain_ran = False
        self.equal = None          # output == the plain search's; None: not compared
        self.problems = []         # faults that make the benchmark fail

    @property
    def settled(self):
        return self.answer is not None and not self.problems

    @property
    def key(self):
        return (self.suite.name, self.grid.name, self.list_name)

    def stat(self, name):
        return int(self.stats[name]) if self.stats and name in self.stats else None

    @property
    def nodes_per_second(self):
        if not self.stats or 'nodes' not in self.stats or 'seconds' not in self.stats:
            return None
        seconds = float(self.stats['seconds'])
        return int(self.stats['nodes']) / seconds if seconds > 0 else None


def finish_output(result, folder, tag, grid, vocabulary):
    """Checks the output of a run that ended by itself: the exit status, the
    prompt (the program's alone), the filling.  Returns the output less
    the prompt, or None."""
    output = (folder / f'{tag}.out').read_bytes()
    if result.status != 0:
        result.problems.append(f'{tag} exited with status {result.status}')
        return None
    if tag.startswith('program'):
        if not output.endswith(PROMPT):
            result.problems.append('the program\'s output does not end with the prompt')
            return None
        output = output[:-len(PROMPT)]
    lines = answer_lines(output)
    result.answer = 'none' if lines is not None and lines[:1] == [b'not solushion'] else 'filled'
    result.digest = hashlib.sha256(output).hexdigest()
    fault = check_filling(grid, output, vocabulary.counts)
    if fault:
        result.problems.append(f'BAD FILLING: {fault}')
    return output


def driver_rejected(folder, tag, status):
    """True when crossword_bench stopped at its usage line: an older build's
    driver that lacks an option."""
    return status == 2 and (folder / f'{tag}.err').read_text(errors='replace').startswith('usage:')


def run_program(result, vocabulary, how_far):
    grid, folder, build = result.grid, result.folder, result.build
    tag = 'program' + (f'-{build.label}' if build.label else '')
    fast = 'fast' + (f'-{build.label}' if build.label else '')
    result.seconds, result.timed_out, result.status, result.rss = run_measured(
        [str(build.program)], folder, result.cap, tag, result.cpus)
    if not result.timed_out:
        output = finish_output(result, folder, tag, grid, vocabulary)
        if output is not None:
            _, fast_timed_out, fast_status = run_capped(
                [str(build.bench), 'fast'], folder, result.cap * 1.5, fast, cpus=result.cpus)
            if not fast_timed_out and fast_status == 0:
                result.stats = parse_stats(folder / f'{fast}.err')
                if (folder / f'{fast}.out').read_bytes() != output:
                    result.problems.append('MISMATCH: crossword_bench fast printed other than the program')
    elif how_far:
        _, _, fast_status = run_capped([str(build.bench), 'fast', '--progress'], folder,
                                       result.cap, fast, cpus=result.cpus)
        if driver_rejected(folder, fast, fast_status):
            result.unsupported = True
        else:
            result.stats = parse_stats(folder / f'{fast}.err')
    keep_answers(result, [tag, fast])
    return result


def run_threads(result, vocabulary):
    """crossword_bench fast --threads N under GNU time: the whole process's
    wall time and peak memory."""
    folder, build = result.folder, result.build
    tag = f'threads{result.threads}' + (f'-{build.label}' if build.label else '')
    result.seconds, result.timed_out, result.status, result.rss = run_measured(
        [str(build.bench), 'fast', '--threads', str(result.threads)], folder, result.cap, tag,
        result.cpus)
    if not result.timed_out:
        if driver_rejected(folder, tag, result.status):
            result.unsupported = True
        elif finish_output(result, folder, tag, result.grid, vocabulary) is not None:
            result.stats = parse_stats(folder / f'{tag}.err')
    keep_answers(result, [tag])
    return result


def run_plain(result):
    result.plain_ran = True
    result.plain_seconds, result.plain_timed_out, status = run_capped(
        [str(result.build.bench), 'plain'], result.folder, PLAIN_CAP, 'plain', cpus=result.cpus)
    if not result.plain_timed_out:
        if status != 0:
            result.problems.append(f'the plain search exited with status {status}')
        else:
            result.digest = hashlib.sha256((result.folder / 'plain.out').read_bytes()).hexdigest()
    keep_answers(result, ['plain'])
    return result


def keep_answers(result, tags):
    """The listings are large; keep them only where something is wrong."""
    if result.problems:
        return
    for tag in tags:
        path = result.folder / f'{tag}.out'
        if path.exists():
            lines = answer_lines(path.read_bytes())
            (result.folder / f'{tag}.answer').write_bytes(b'\n'.join(lines or []))
            path.unlink()


def prepare(folder, grid, vocabulary):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    shutil.copyfile(grid.path, folder / 'crossword.txt')
    (folder / 'vocabulary.txt').symlink_to(vocabulary.path)


def baseline(list_name, vocabulary, build, runs_dir, cpus):
    """Peak RSS (KiB) and wall time of the program with the same vocabulary
    and no slots: what loading and listing alone cost."""
    folder = runs_dir / '_no-slots' / list_name / (build.label or 'build')
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    (folder / 'crossword.txt').write_text('1 1\n')
    (folder / 'vocabulary.txt').symlink_to(vocabulary.path)
    peaks, times = [], []
    for _ in range(3):
        seconds, _, _, rss = run_measured([str(build.program)], folder, PROGRAM_CAP, 'program', cpus)
        times.append(seconds)
        if rss is not None:
            peaks.append(rss)
    (folder / 'program.out').unlink(missing_ok=True)
    return (min(peaks) if peaks else None), min(times)


def processors(jobs):
    """The processors the runs get: the first `jobs` this script may use,
    or `jobs` times None (no pinning) when there are fewer or no taskset."""
    allowed = sorted(os.sched_getaffinity(0))
    if jobs <= len(allowed) and shutil.which('taskset'):
        return allowed[:jobs]
    return [None] * jobs


class Gate:
    """Lets tasks through in the order they ask while the processors they
    take are free: a task of weight w holds w of them (all of them when w
    is larger) and runs pinned to those."""

    def __init__(self, cpus):
        self.cpus = cpus
        self.free = list(cpus)
        self.queue = []
        self.condition = threading.Condition()

    def run(self, weight, result, work):
        weight = min(weight, len(self.cpus))
        with self.condition:
            ticket = object()
            self.queue.append(ticket)
            self.condition.wait_for(lambda: self.queue[0] is ticket and len(self.free) >= weight)
            self.queue.pop(0)
            mine, self.free = self.free[:weight], self.free[weight:]
            self.condition.notify_all()
        result.cpus = [c for c in mine if c is not None]
        result.cores = len(mine)
        try:
            return work(result)
        finally:
            with self.condition:
                self.free = sorted(self.free + mine, key=lambda c: -1 if c is None else c)
                self.condition.notify_all()


def run_all(tasks, cpus, describe):
    """Runs (weight, result, function) tasks, the heaviest first, side by
    side on the processors cpus, and returns their results in order; one
    line per finished task on standard error."""
    gate = Gate(cpus)
    done = [0]
    lock = threading.Lock()
    order = sorted(range(len(tasks)), key=lambda i: -tasks[i][0])

    def one(weight, result, work):
        result = gate.run(weight, result, work)
        with lock:
            done[0] += 1
            print(f'[{done[0]}/{len(tasks)}] {describe(result)}', file=sys.stderr, flush=True)
        return result

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cpus)) as pool:
        futures = {i: pool.submit(one, *tasks[i]) for i in order}
        return [futures[i].result() for i in range(len(tasks))]


def describe(r):
    what = r.suite.name + ' ' + r.grid.name + ' ' + r.list_name
    if r.threads:
        what += f' {r.threads} thread{"s" if r.threads > 1 else ""}'
    if r.build.label:
        what += f' [{r.build.label}]'
    if r.plain_ran and r.seconds is None:
        return what + ' plain: ' + seconds_text(r.plain_seconds, r.plain_timed_out, PLAIN_CAP)
    return f'{what}: {seconds_text(r.seconds, r.timed_out, r.cap)} {result_text(r)}'


# ----------------------------------------------------------------- tables

def seconds_text(seconds, timed_out, cap):
    if seconds is None:
        return ''
    return f'> {cap:g} s' if timed_out else f'{seconds:.3f}'


def mib(kib):
    if kib is None:
        return ''
    text = f'{kib / 1024:.1f}'
    return '0.0' if text == '-0.0' else text


def rate(value):
    return '' if value is None else f'{value:,.0f}'


def result_text(r):
    if r.problems:
        return '**' + '; '.join(r.problems) + '**'
    if r.timed_out:
        return 'not settled'
    if r.answer is None and r.unsupported:
        return 'the build\'s driver takes no --threads'
    return r.answer or ''


def count_text(r, name):
    """A count from the driver; '≥ n' where the run was stopped at the cap
    and the count is how far it got."""
    value = r.stat(name)
    if value is None:
        return ''
    return f'≥ {value}' if r.stats.get('partial') else str(value)


def table(results, baselines):
    head = ('| grid | list | words | slots | program (s) | plain (s) | peak RSS (MiB) '
            '| above no-slot (MiB) | nodes | questions | nodes/s | nogoods | outputs | result |\n'
            '|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n')
    rows = []
    for r in results:
        base = baselines.get((r.build.label, r.list_name))
        above = '' if r.rss is None or base is None else mib(r.rss - base)
        plain = seconds_text(r.plain_seconds, r.plain_timed_out, PLAIN_CAP) if r.plain_ran else 'not run'
        if r.equal is None:
            outputs = '—'
        else:
            outputs = 'equal' if r.equal else '**MISMATCH**'
        rows.append(f'| {r.grid.name} | {r.list_name} | {r.words} | {len(r.grid.slots)} '
                    f'| {seconds_text(r.seconds, r.timed_out, r.cap)} | {plain} | {mib(r.rss)} '
                    f'| {above} | {count_text(r, "nodes")} | {count_text(r, "questions")} '
                    f'| {rate(r.nodes_per_second)} | {count_text(r, "nogoods")} | {outputs} '
                    f'| {result_text(r)} |\n')
    return head + ''.join(rows)


def peer_times():
    """Per-grid seconds of the two peers from the shared benchmarks README;
    None where a peer did not settle the grid within 60 s."""
    peers = {'Gecode': {}, 'Qxw': {}}
    text = (SHARED / 'README.md').read_text()
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 3 or not re.fullmatch(r'\d\d\.\d\d|puzzle\d\d', cells[0]):
            continue
        for peer, cell in zip(peers, cells[1:]):
            number = re.match(r'[\d.]+', cell)
            peers[peer][cells[0]] = None if cell.startswith('>') or not number else float(number.group())
    return peers


def effort(r):
    """The time a run reached and the search's work (how far it got, where
    it was stopped): many questions mean time spent refuting early
    candidates one by one."""
    text = seconds_text(r.seconds, r.timed_out, r.cap)
    if r.stats:
        text += f' ({count_text(r, "nodes")} nodes, {count_text(r, "questions")} questions)'
    return text


class Scorer:
    """Builds the (target, verdict, detail) rows of one build's results."""

    def __init__(self, results):
        self.by_key = {}
        for r in results:
            if r.threads is None:
                self.by_key[r.key] = r
        self.rows = []

    def get(self, suite, grid, list_name):
        return self.by_key.get((suite, grid, list_name))

    def expected(self, suite, lists, pattern='*'):
        """(suite, grid, list) of every grid of the suite matching pattern,
        whether it was run or not."""
        grids = SUITES[suite]._grids(None, lambda name: fnmatch.fnmatchcase(name, pattern)) \
            if suite not in ('squares', 'ones', 'crossed') else []
        return [(suite, g.name, n) for g in grids for n in lists]

    def within(self, what, keys, limit, label=lambda r: r.grid.name):
        runs = [self.by_key[k] for k in keys if k in self.by_key]
        if not runs:
            self.rows.append((what, 'not run', ''))
            return
        slow = [r for r in runs if not r.settled or r.seconds > limit]
        worst = max(runs, key=lambda r: (not r.settled, r.seconds))
        verdict = 'pass' if not slow and len(runs) == len(keys) else 'FAIL'
        if len(runs) < len(keys) and not slow:
            verdict = 'partly run'
        detail = f'{len(runs) - len(slow)} of {len(runs)} within {limit:g} s; slowest {label(worst)} ' \
                 f'{seconds_text(worst.seconds, worst.timed_out, worst.cap)}'
        if len(runs) < len(keys):
            detail += f'; {len(keys) - len(runs)} not run'
        if slow:
            detail += '; missing: ' + ', '.join(f'{label(r)} {effort(r)}' for r in slow[:12])
            if len(slow) > 12:
                detail += f' and {len(slow) - 12} more'
        self.rows.append((what, verdict, detail))

    def peer_sums(self, list_name, factor, what):
        for peer, times in peer_times().items():
            settled = [g for g, t in times.items() if t is not None]
            runs = [self.get('standard', g, list_name) for g in settled]
            runs = [r for r in runs if r is not None]
            title = what.format(peer=peer, count=len(settled))
            if len(runs) < len(settled):
                self.rows.append((title, 'not run' if not runs else 'partly run', ''))
                continue
            peer_sum = sum(times[g] for g in settled)
            ours = sum(one_seconds(r) for r in runs)
            open_ = [r for r in runs if not r.settled]
            bound = '≥ ' if open_ else ''
            if factor == 1:
                # Below the peer's sum, every grid settled.
                verdict = 'pass' if not open_ and ours < peer_sum else 'FAIL'
            else:
                # Unsettled runs count at the cap.
                verdict = 'pass' if ours <= factor * peer_sum else 'FAIL'
            detail = f'ours {bound}{ours:.2f} s, {peer} {peer_sum:.2f} s'
            if factor != 1:
                detail += f', limit {factor * peer_sum:.2f} s'
            if open_:
                detail += f'; {len(open_)} of them not settled (counted at the cap)'
            self.rows.append((title, verdict, detail))


def old_targets(results, baselines, list_sizes, label):
    """The targets the benchmark has scored from the start, for the
    american-english runs of our own, the no-filling and the standard
    grids."""
    s = Scorer([r for r in results if r.suite.name in DEFAULT])
    s.within('open squares up to 5 × 5 within 0.1 s',
             s.expected('own', ['american'], 'open-4x4*') + s.expected('own', ['american'], 'open-5x5*'), 0.1)
    s.within('6 × 6 open square within 1 s', s.expected('own', ['american'], 'open-6x6*'), 1.0)
    standard = s.expected('standard', ['american'])
    s.within(f'all {len(standard)} standard grids settled, each within 60 s', standard, PROGRAM_CAP)
    s.within('every 15 × 15 within 1 s', s.expected('standard', ['american'], '15.*') +
             s.expected('own', ['american'], 'american-15x15*'), 1.0)
    s.peer_sums('american', 1, 'sum of our times below {peer}\'s over the {count} grids it settles')
    no_filling(s, 'no-filling grids proved within 1 s each')
    for list_name in ('american', 'large'):
        base = baselines.get((label, list_name))
        runs = [r for r in results if r.list_name == list_name and r.rss is not None
                and r.suite.name in DEFAULT and r.threads is None]
        what = f'peak RSS above the no-slot run within 4 × the vocabulary file ({list_name})'
        if not runs or base is None or list_name not in list_sizes:
            s.rows.append((what, 'not run', ''))
            continue
        worst = max(runs, key=lambda r: r.rss)
        excess = worst.rss * 1024 - base * 1024
        size = list_sizes[list_name]
        verdict = 'pass' if excess <= 4 * size else 'FAIL'
        s.rows.append((what, verdict, f'largest {mib(excess / 1024)} MiB ({worst.grid.name}), limit '
                                      f'{4 * size / 2**20:.1f} MiB (file {size / 2**20:.2f} MiB, '
                                      f'no-slot run {base / 1024:.1f} MiB)'))
    return s.rows


def no_filling(s, what):
    keys = s.expected('no-filling', ['american'])
    if not any(k in s.by_key for k in keys):
        s.rows.append((what, 'not run', ''))
        return
    s.within(what, keys, 1.0)
    wrong = [s.by_key[k] for k in keys if k in s.by_key and s.by_key[k].settled
             and s.by_key[k].answer != 'none']
    if wrong:
        verdict = s.rows[-1]
        s.rows[-1] = (verdict[0], 'FAIL', verdict[2] + '; printed a filling: ' +
                      ', '.join(r.grid.name for r in wrong))


def learning_targets(results):
    """The learning issue's targets (issue 8)."""
    s = Scorer(results)
    both = ['american', 'american-cut']
    for list_name in both:
        keys = s.expected('standard', [list_name])
        s.within(f'all {len(keys)} standard grids settled within {PROGRAM_CAP:g} s each ({list_name})', keys, PROGRAM_CAP)
    s.within('every 15 × 15 within 1 s (the ten standard ones and our own, both lists)',
             s.expected('standard', both, '15.*') + s.expected('own', both, 'american-15x15*'), 1.0,
             label=lambda r: f'{r.grid.name} ({r.list_name})')
    s.within('6 × 6 open square within 1 s (both slot orders and lists)',
             s.expected('own', both, 'open-6x6*'), 1.0, label=lambda r: f'{r.grid.name} ({r.list_name})')
    no_filling(s, 'the five no-filling grids within 1 s each')
    s.peer_sums('american', 0.2, 'our sum at most 1/5 of {peer}\'s over the {count} grids it settles '
                                 '(unsettled at 60 s)')
    s.within(f'23.06 and 23.10 settled within {PROGRAM_CAP:g} s (both lists)',
             s.expected('standard', both, '23.06') + s.expected('standard', both, '23.10'), PROGRAM_CAP,
             label=lambda r: f'{r.grid.name} ({r.list_name})')
    for list_name in both:
        keys = s.expected('fresh', [list_name])
        s.within(f'the {len(keys)} fresh templates settled within {PROGRAM_CAP:g} s each ({list_name})', keys, PROGRAM_CAP)
    s.within('fresh 15 × 15 templates within 1 s (both lists)', s.expected('fresh', both, '*15x15*'), 1.0,
             label=lambda r: f'{r.grid.name} ({r.list_name})')
    for list_name in SHUFFLES:
        s.within(f'the ten standard 15 × 15 within 1 s each ({list_name})',
                 s.expected('shuffled', [list_name]), 1.0)
    runs = [r for r in results if r.suite.name == 'standard' and r.threads is None and r.rss is not None]
    if runs:
        worst = max(runs, key=lambda r: r.rss)
        most = max(runs, key=lambda r: r.stat('nogoods') or 0)
        s.rows.append(('memory: peak RSS beside the times (a report)', 'report',
                       f'largest {mib(worst.rss)} MiB ({worst.grid.name}, {worst.list_name}, '
                       f'{count_text(worst, "nogoods") or "?"} nogoods); most nogoods '
                       f'{count_text(most, "nogoods") or "?"} ({most.grid.name}, {most.list_name}, '
                       f'{mib(most.rss)} MiB)'))
    else:
        s.rows.append(('memory: peak RSS beside the times (a report)', 'not run', ''))
    return s.rows


def thread_report(results):
    """The thread-count table and the threads issue's targets (issue 10)."""
    runs = [r for r in results if r.threads is not None]
    if not runs:
        return '', []
    counts = sorted({r.threads for r in runs})
    by = {(r.grid.name, r.list_name, r.threads): r for r in runs}
    chosen = []
    for list_name in SUITES['threads'].lists:
        chosen += [(g, n) for g, n, t in by if n == list_name and t == 1
                   and any((g, n, c) in by for c in counts if c > 1)]
    chosen.sort(key=lambda k: (k[1], -slowness(by[(k[0], k[1], 1)])))
    head = ('| grid | list | ' + ' | '.join(f'{c} thr (s)' for c in counts) + ' | '
            + ' | '.join(f'{c}/1' for c in counts if c > 1) + ' | '
            + ' | '.join(f'RSS {c} (MiB)' for c in counts) + ' | nodes (1 thread) | result |\n')
    head += '|---|---|' + '---:|' * (len(counts) * 3 - 1 + 1) + '---|\n'
    lines = []
    for g, n in chosen:
        one = by[(g, n, 1)]
        cells = [seconds_text(by[(g, n, c)].seconds, by[(g, n, c)].timed_out, by[(g, n, c)].cap)
                 if (g, n, c) in by else '' for c in counts]
        ratios = [ratio_text(one, by.get((g, n, c))) for c in counts if c > 1]
        rss = [mib(by[(g, n, c)].rss) if (g, n, c) in by else '' for c in counts]
        worst = [by[(g, n, c)] for c in counts if (g, n, c) in by]
        status = '; '.join(sorted({result_text(r) for r in worst}))
        lines.append(f'| {g} | {n} | ' + ' | '.join(cells) + ' | ' + ' | '.join(ratios) + ' | '
                     + ' | '.join(rss) + f' | {count_text(one, "nodes")} | {status} |\n')
    text = head + ''.join(lines)
    short = sorted({(r.threads, r.cores) for r in runs if r.cores and r.cores < r.threads})
    if short:
        text += ('\nMore threads than processors (-j): ' + ', '.join(
            f'{t} threads ran on {c} processors' for t, c in short) + '.\n')

    rows = []
    hardware = os.cpu_count() or 1
    note = '' if hardware >= 8 else f' (this machine has {hardware} hardware threads; the target asks for 8 or more)'
    top = max(counts)
    for list_name in SUITES['threads'].lists:
        keys = [(g, n) for g, n in chosen if n == list_name]
        if not keys:
            rows.append((f'thread targets ({list_name})', 'not run', ''))
            continue
        for count, limit in ((top, 0.25), (2, 0.7)):
            if count == 1 or count not in counts:
                continue
            rows.append(ratio_row(f'{count} threads at most {limit:g} × the one-thread time ({list_name})',
                                  [(g, by[(g, n, 1)], by.get((g, n, count))) for g, n in keys],
                                  lambda one, many, limit=limit: many_seconds(many) <= limit * one_seconds(one),
                                  note if count == top else ''))
        rows.append(ratio_row(f'no thread count above 1.1 × one thread + 0.05 s ({list_name})',
                              [(f'{g} {c} threads', by[(g, n, 1)], by.get((g, n, c)))
                               for g, n in keys for c in counts if c > 1],
                              lambda one, many: many_seconds(many) <= 1.1 * one_seconds(one) + 0.05, ''))
        peaks = [(g, c, by[(g, n, 1)].rss, by[(g, n, c)].rss) for g, n in keys for c in counts
                 if c > 1 and (g, n, c) in by and by[(g, n, 1)].rss and by[(g, n, c)].rss]
        over = [(g, c, a, b) for g, c, a, b in peaks if b > c * a]
        rows.append((f'peak RSS at most linear in the threads: n threads ≤ n × one thread ({list_name})',
                     'not run' if not peaks else 'pass' if not over else 'FAIL',
                     (f'largest ratio {max(b / a for _, _, a, b in peaks):.2f}' if peaks else '')
                     + ('; over: ' + ', '.join(f'{g} {c} threads {mib(b)} MiB against {mib(a)} MiB'
                                               for g, c, a, b in over[:8]) if over else '')))
        eight = [(g, a, b) for g, c, a, b in peaks if c == 8]
        if 8 in counts:
            bad = [(g, a, b) for g, a, b in eight if b >= 6 * a]
            rows.append((f'8 threads under 6 × the one-thread peak ({list_name})',
                         'not run' if not eight else 'pass' if not bad else 'FAIL',
                         (f'largest ratio {max(b / a for _, a, b in eight):.2f}' if eight else '')
                         + ('; over: ' + ', '.join(g for g, _, _ in bad) if bad else '')))
    return text, rows


def slowness(r):
    return (r.cap * 10 if not r.settled else r.seconds) if r.seconds is not None else 0


def one_seconds(r):
    """A lower bound on a run's time: its cap where it did not settle."""
    return r.cap if not r.settled else r.seconds


def many_seconds(r):
    return float('inf') if r is None or not r.settled else r.seconds


def ratio_text(one, many):
    if many is None or many.seconds is None:
        return ''
    if not many.settled:
        return '—' if not one.settled else f'> {many.cap / one.seconds:.2f}'
    if not one.settled:
        return f'< {many.seconds / one.cap:.2f}'
    return f'{many.seconds / one.seconds:.2f}'


def ratio_row(what, cases, good, note):
    """cases: (label, one-thread run, other run).  A case passes when good
    holds with the one-thread time taken at its cap where it did not
    settle (a bound in its favour only where the other run settled well
    inside it)."""
    measured = [(label, one, many) for label, one, many in cases if many is not None]
    if not measured:
        return (what, 'not run', '')
    missing = [(label, one, many) for label, one, many in measured
               if not good(one, many) or (not one.settled and not many.settled)]
    verdict = 'pass' if not missing and len(measured) == len(cases) else 'FAIL'
    if not missing and len(measured) < len(cases):
        verdict = 'partly run'
    detail = f'{len(measured) - len(missing)} of {len(measured)} meet it'
    if missing:
        detail += '; missing: ' + ', '.join(
            f'{label} {ratio_text(one, many) or "?"} ({seconds_text(many.seconds, many.timed_out, many.cap)} '
            f'against {seconds_text(one.seconds, one.timed_out, one.cap)})' for label, one, many in missing[:10])
        if len(missing) > 10:
            detail += f' and {len(missing) - 10} more'
    return (what, verdict, detail + note)


def any_input_report(results):
    """The tables and the targets of the issue "One fast search for every
    input" (issue 11)."""
    s = Scorer(results)
    for list_name in ('american-raw', 'large-raw'):
        keys = s.expected('standard', [list_name])
        s.within(f'all {len(keys)} standard grids settled within {PROGRAM_CAP:g} s each ({list_name})', keys, PROGRAM_CAP)
    text = ''
    # Nodes per second with the raw lists against the a-z list's.
    grids = sorted({k[1] for k in s.by_key if k[0] == 'standard'})
    rates = []
    for g in grids:
        base = s.get('standard', g, 'american')
        raws = [s.get('standard', g, n) for n in ('american-raw', 'large-raw')]
        if base is None or all(r is None for r in raws):
            continue
        rates.append((g, base, raws))
    if rates:
        text += ('Nodes per second of the search (crossword_bench fast; "≥": stopped at the cap, '
                 'counted as far as it got) with the raw lists against the a–z list\'s:\n\n'
                 '| grid | american nodes/s | american-raw nodes/s | ratio | large-raw nodes/s | ratio |\n'
                 '|---|---:|---:|---:|---:|---:|\n')
        for g, base, raws in rates:
            cells = []
            for r in raws:
                cells += [rate(r.nodes_per_second) if r else '', nps_ratio(base, r)]
            text += f'| {g} | {rate(base.nodes_per_second)} | ' + ' | '.join(cells) + ' |\n'
        text += '\n'
    for index, list_name in enumerate(('american-raw', 'large-raw')):
        pairs = [(g, base, raws[index]) for g, base, raws in rates if raws[index] is not None]
        what = f'nodes/s with {list_name} at least 2/3 of the a–z list\'s on each standard grid'
        counted = [(g, b, r) for g, b, r in pairs if (b.stat('nodes') or 0) >= 1000
                   and (r.stat('nodes') or 0) >= 1000 and b.nodes_per_second and r.nodes_per_second]
        if not counted:
            s.rows.append((what, 'not run', 'no grid where both searches made 1,000 nodes'
                           if pairs else ''))
            continue
        low = sorted((r.nodes_per_second / b.nodes_per_second, g) for g, b, r in counted)
        missing = [(q, g) for q, g in low if q < 2 / 3]
        detail = (f'{len(counted) - len(missing)} of {len(counted)} grids (those where both made at least '
                  f'1,000 nodes); lowest ratio {low[0][0]:.2f} ({low[0][1]})')
        if missing:
            detail += '; missing: ' + ', '.join(f'{g} {q:.2f}' for q, g in missing[:12])
        s.rows.append((what, 'pass' if not missing else 'FAIL', detail))

    # Disjoint squares: time against K, from K = 10.
    squares = [r for r in results if r.suite.name == 'squares' and r.threads is None]
    if squares:
        text += scaling_table(squares, 'K', lambda r: int(r.grid.name.split('-')[1]))
    first = next((r for r in sorted(squares, key=size_of) if size_of(r) == 10), None)
    what = 'disjoint squares: time within 2 × linear from K = 10 to K = 1,000'
    if first is None or not first.settled:
        s.rows.append((what, 'not run' if first is None else 'FAIL',
                       '' if first is None else 'K = 10 did not settle'))
    else:
        bad = [r for r in squares if size_of(r) > 10 and
               (not r.settled or r.seconds > 2 * first.seconds * size_of(r) / 10)]
        detail = ', '.join(f'K = {size_of(r):,}: {seconds_text(r.seconds, r.timed_out, r.cap)} '
                           f'(limit {2 * first.seconds * size_of(r) / 10:.2f} s)'
                           for r in sorted(squares, key=size_of) if size_of(r) > 10)
        s.rows.append((what, 'pass' if not bad and len(squares) == 5 else 'FAIL' if bad else 'partly run',
                       f'K = 10: {first.seconds:.3f} s; {detail}'))
    s.within('disjoint squares: K = 1,000 within 10 s', [('squares', 'squares-1000', 'generated')], 10.0)

    # Rows of one-cell slots, plain and crossed.
    for kind, title in (('ones', 'row of N one-cell slots'), ('crossed', 'the row crossed by a 2-letter slot')):
        runs = [r for r in results if r.suite.name == kind and r.threads is None]
        if runs:
            text += scaling_table(runs, 'N', size_of)
        keys = [(kind, f'{kind}-{n}', 'generated') for n in (10000, 100000, 1000000)]
        limits = {10000: 1.0, 100000: 5.0, 1000000: 20.0}
        found = {size_of(r): r for r in runs}
        what = f'{title}: N = 10,000, 100,000, 1,000,000 within 1, 5, 20 s'
        present = [found[n] for n in limits if n in found]
        if not present:
            s.rows.append((what, 'not run', ''))
        else:
            bad = [r for r in present if not r.settled or r.seconds > limits[size_of(r)]]
            verdict = 'FAIL' if bad else 'pass' if len(present) == len(keys) else 'partly run'
            s.rows.append((what, verdict, ', '.join(
                f'N = {size_of(r):,}: {effort(r)}' + (' (over)' if r in bad else '') for r in present)))
        what = f'{title}: peak memory linear in N (bytes per slot from 100,000 to 1,000,000 at most 2 × those from 10,000 to 100,000)'
        a, b, c = (found.get(n) for n in (10000, 100000, 1000000))
        if not all(r is not None and r.rss for r in (a, b, c)):
            s.rows.append((what, 'not run', ''))
        else:
            low = (b.rss - a.rss) * 1024 / 90000
            high = (c.rss - b.rss) * 1024 / 900000
            settled = all(r.settled for r in (a, b, c))
            verdict = 'pass' if high <= 2 * max(low, 1) and settled else 'FAIL'
            s.rows.append((what, verdict, f'{low:.0f} B a slot from 10,000 to 100,000, {high:.0f} B from '
                                          f'100,000 to 1,000,000' + ('' if settled else
                                                                     '; not all settled (peaks at the cap)')))

    # Growing templates: a report.
    sizes = [r for r in results if r.suite.name == 'sizes' and r.threads is None]
    if sizes:
        text += ('American-style templates of growing size with the large a–z list (a report: time, '
                 'nodes and questions, or how far the search got within the cap):\n\n'
                 '| template | slots | words | time (s) | nodes | questions | slots fixed | nodes/s '
                 '| µs a node | peak RSS (MiB) | result |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n')
        for r in sorted(sizes, key=lambda r: r.grid.width):
            per = r.nodes_per_second
            text += (f'| {r.grid.name} | {len(r.grid.slots)} | {r.words} '
                     f'| {seconds_text(r.seconds, r.timed_out, r.cap)} | {count_text(r, "nodes")} '
                     f'| {count_text(r, "questions")} | {count_text(r, "slots_fixed")} | {rate(per)} '
                     f'| {"" if not per else f"{1e6 / per:,.0f}"} | {mib(r.rss)} | {result_text(r)} |\n')
        text += '\n'
    return text, s.rows


def size_of(r):
    return int(r.grid.name.rsplit('-', 1)[1])


def nps_ratio(base, r):
    if r is None or not base.nodes_per_second or not r.nodes_per_second:
        return ''
    return f'{r.nodes_per_second / base.nodes_per_second:.2f}'


def scaling_table(runs, letter, size):
    runs = sorted(runs, key=size)
    first = runs[0]
    name = runs[0].suite.title
    text = (f'{name}: time and memory against {letter} (against linear: the time over the smallest '
            f'{letter}\'s scaled up in proportion):\n\n'
            f'| {letter} | slots | time (s) | µs a slot | against linear | peak RSS (MiB) '
            f'| RSS a slot (B) | nodes | questions | result |\n'
            '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n')
    for r in runs:
        slots = len(r.grid.slots)
        per = '' if not r.settled else f'{1e6 * r.seconds / slots:,.1f}'
        against = ''
        if r.settled and first.settled and r is not first:
            against = f'{r.seconds / (first.seconds * size(r) / size(first)):.2f}'
        per_slot = '' if not r.rss else f'{r.rss * 1024 / slots:,.0f}'
        text += (f'| {size(r):,} | {slots:,} | {seconds_text(r.seconds, r.timed_out, r.cap)} | {per} '
                 f'| {against} | {mib(r.rss)} | {per_slot} | {count_text(r, "nodes")} '
                 f'| {count_text(r, "questions")} | {result_text(r)} |\n')
    return text + '\n'


def comparison(results, before, after):
    """Before and after side by side: one row per grid and list that both
    builds ran."""
    pairs = {}
    for r in results:
        if r.threads is None:
            pairs.setdefault(r.key, {})[r.build.label] = r
    text = (f'Before: {before.origin}. After: {after.origin}. Both in this session, their runs '
            'interleaved on the same processors.\n\n')
    for suite in SUITES.values():
        keys = [k for k in pairs if k[0] == suite.name and len(pairs[k]) == 2]
        if not keys:
            continue
        text += (f'{suite.title}:\n\n| grid | list | before (s) | after (s) | after/before | nodes before '
                 '| nodes after | RSS before (MiB) | RSS after (MiB) | result before | result after |\n'
                 '|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n')
        totals = {'before': 0.0, 'after': 0.0}
        settled = {'before': 0, 'after': 0}
        for key in keys:
            b, a = pairs[key]['before'], pairs[key]['after']
            for label, r in (('before', b), ('after', a)):
                totals[label] += one_seconds(r)
                settled[label] += r.settled
            text += (f'| {key[1]} | {key[2]} | {seconds_text(b.seconds, b.timed_out, b.cap)} '
                     f'| {seconds_text(a.seconds, a.timed_out, a.cap)} | {ratio_text(b, a)} '
                     f'| {count_text(b, "nodes")} | {count_text(a, "nodes")} | {mib(b.rss)} | {mib(a.rss)} '
                     f'| {result_text(b)} | {result_text(a)} |\n')
        text += (f'\nSettled: {settled["before"]} of {len(keys)} before, {settled["after"]} after; total '
                 f'{totals["before"]:.2f} s before, {totals["after"]:.2f} s after (unsettled runs counted at the cap).\n\n')
    return text


def cpu_ranges(cpus):
    """0,1,2,3,8 as 0-3,8."""
    ranges = []
    for c in cpus:
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ','.join(f'{a}-{b}' if a != b else f'{a}' for a, b in ranges)


def machine():
    cpu = 'unknown CPU'
    for line in Path('/proc/cpuinfo').read_text().splitlines():
        if line.startswith('model name'):
            cpu = line.split(':', 1)[1].strip()
            break
    memory = ''
    for line in Path('/proc/meminfo').read_text().splitlines():
        if line.startswith('MemTotal:'):
            memory = f'{int(line.split()[1]) / 2**20:.1f} GiB'
    return f'{os.cpu_count()} processors (nproc {len(os.sched_getaffinity(0))}), {cpu}, {memory} memory'


def targets_text(title, rows):
    """The rows as a table; targets of which nothing ran are named in one
    line under it instead."""
    shown = [row for row in rows if row[1] != 'not run']
    idle = [row[0] for row in rows if row[1] == 'not run']
    if not shown:
        return ''
    text = (f'{title}\n\n| target | verdict | detail |\n|---|---|---|\n'
            + ''.join(f'| {t} | {v} | {d} |\n' for t, v, d in shown) + '\n')
    if idle:
        text += 'Not run here: ' + '; '.join(idle) + '.\n\n'
    return text


def build_report(results, baselines, list_sizes, label):
    """Every table and targets table of one build's results."""
    text = ''
    for suite in SUITES.values():
        runs = [r for r in results if r.suite is suite and r.threads is None]
        if runs:
            text += f'{suite.title}:\n\n' + table(runs, baselines) + '\n'
    text += targets_text('Targets (american-english):', old_targets(results, baselines, list_sizes, label))
    ran = {r.suite.name for r in results}
    if ran & {'standard', 'own', 'no-filling', 'fresh', 'shuffled'}:
        text += targets_text('Targets of the learning issue (8):', learning_targets(results))
    threads_text, thread_rows = thread_report(results)
    if threads_text:
        text += ('Thread counts (crossword_bench fast --threads N, whole process, on the standard grids '
                 f'that took longest on one thread, {THREAD_GRIDS} a list):\n\n' + threads_text + '\n')
        text += targets_text('Targets of the threads issue (10):', thread_rows)
    if ran & {'standard', 'squares', 'ones', 'crossed', 'sizes'}:
        any_text, any_rows = any_input_report(results)
        text += any_text + targets_text('Targets of the issue "One fast search for every input" (11):', any_rows)
    return text


def report(results, builds, baselines, load_times, lists, cpus, run_cores, wall):
    after = builds[-1]
    pinned_to = (f'pinned to processors {cpu_ranges(cpus)}' if cpus[0] is not None
                 else 'not pinned (no taskset, or -j above the processors this script may use)')
    lines = [
        f'Run of {datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z}, binaries: {after.origin}.',
        f'Machine: {machine()}. Runs {pinned_to}: {run_cores} for each run of the program, one for a '
        f'plain search, N for a run on N threads, {len(cpus)} in all; the whole benchmark took '
        f'{wall / 60:.1f} min.',
    ]
    if len(builds) > 1:
        lines.append('Builds: ' + '; '.join(f'{b.label}: {b.origin}' for b in builds) + '.')
    if lists:
        lines.append('Word lists: ' + '; '.join(f'{n} {v.size} words ({v.bytes / 2**20:.2f} MiB)'
                                                for n, v in lists.items()) + '.')
    if load_times:
        lines.append('No-slot runs (loading and listing alone, best of 3): ' + '; '.join(
            f'{n} {mib(baselines[(b, n)])} MiB, {t:.3f} s' + (f' ({b})' if b else '')
            for (b, n), t in load_times.items()) + '.')
    finished = [r for r in results if r.stats and r.build is after and 'model' in r.stats]
    if finished:
        model = sum(1 for r in finished if r.stats.get('model') == '1')
        lines.append(f'Search used: the letter model in {model} and the plain fallback in '
                     f'{len(finished) - model} of the {len(finished)} runs that finished.')
    text = '\n'.join(lines) + '\n\n'
    list_sizes = {n: v.bytes for n, v in lists.items()}
    if len(builds) == 1:
        return text + build_report(results, baselines, list_sizes, after.label)
    # The build under test first: the cactus plot takes the first table's figures.
    for b in reversed(builds):
        text += f'### Build "{b.label}" ({b.origin})\n\n'
        text += build_report([r for r in results if r.build is b], baselines, list_sizes, b.label)
    return text + '### Before and after\n\n' + comparison(results, builds[0], builds[-1])


# Heading of the section written when bench/README.md lacks the markers.
SECTION_INTRO = '## Search benchmark\n\n'


def write_readme(text):
    block = f'{BEGIN_MARK}\n{text}{END_MARK}\n'
    current = README.read_text() if README.exists() else ''
    if BEGIN_MARK in current and END_MARK in current:
        before, rest = current.split(BEGIN_MARK, 1)
        after = rest.split(END_MARK, 1)[1].lstrip('\n')
        new = before + block + ('\n' + after if after else '')
    else:
        if not current:
            current = '# Benchmarks\n\n'
        new = current.rstrip('\n') + '\n\n' + SECTION_INTRO + block
    README.write_text(new)


# ------------------------------------------------------------------ plot

STANDARD_GRID = re.compile(r'\d\d\.\d\d|puzzle\d\d')


def program_times(readme_text):
    """Seconds of the program per standard grid (american-english) from the
    first results table in bench/README.md that lists it; None where it
    did not settle the grid."""
    times = {}
    if BEGIN_MARK not in readme_text:
        return times
    block = readme_text.split(BEGIN_MARK, 1)[1].split(END_MARK, 1)[0]
    columns = None
    for line in block.splitlines():
        if not line.startswith('|'):
            columns = None
            continue
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if columns is None:
            columns = {name: i for i, name in enumerate(cells)}
            continue
        if not {'grid', 'list', 'program (s)', 'result'} <= columns.keys() or len(cells) != len(columns):
            continue
        grid, result = cells[columns['grid']], cells[columns['result']]
        if cells[columns['list']] != 'american' or not STANDARD_GRID.fullmatch(grid) or grid in times:
            continue
        settled = result in ('filled', 'none')
        times[grid] = float(cells[columns['program (s)']]) if settled else None
    return times


def run_date(readme_text):
    match = re.search(r'Run of (\S+)', readme_text)
    return match.group(1) if match else ''


def import_pyplot():
    """matplotlib's pyplot, or None when this Python cannot have Debian's
    python3-matplotlib (a Python of its own); installs that when missing."""
    try:
        import matplotlib
    except ImportError:
        if not Path('/usr/lib/python3/dist-packages/matplotlib').exists():
            apt_install(['python3-matplotlib'])
        try:
            import matplotlib
        except ImportError:
            return None
    matplotlib.use('svg')
    import matplotlib.pyplot as pyplot
    return pyplot


def plot_cactus(readme=README, svg=CACTUS):
    """Draws the cactus plot from the table in readme into svg: for each
    solver, how many of the standard grids it settled (filled, or showed to
    have no filling) within a given time per grid.  A line further right is
    slower; one that stops lower settled fewer grids within the 60 s cap."""
    pyplot = import_pyplot()
    if pyplot is None:
        if Path(sys.executable).resolve() != Path('/usr/bin/python3').resolve() and Path('/usr/bin/python3').exists():
            subprocess.run(['/usr/bin/python3', str(Path(__file__).resolve()), '--plot'], check=True)
            return
        sys.exit('matplotlib is missing: apt-get install python3-matplotlib')
    text = readme.read_text()
    ours = program_times(text)
    if not ours:
        sys.exit(f'{readme} holds no table of the standard grids to plot')
    lines = [('this program', ours)] + [(peer, times) for peer, times in peer_times().items()]
    grids = len(ours)

    pyplot.rcParams['svg.hashsalt'] = 'crossword-cactus'  # the same file for the same figures
    figure, axes = pyplot.subplots(figsize=(7, 4.5))
    for (name, times), style in zip(lines, ('-', '--', ':')):
        settled = sorted(t for g, t in times.items() if g in ours and t is not None)
        # A step up at each grid's time: grids settled within t seconds each.
        xs = [settled[0] if settled else PROGRAM_CAP] + settled + [PROGRAM_CAP]
        ys = [0] + list(range(1, len(settled) + 1)) + [len(settled)]
        axes.step(xs, ys, where='post', linestyle=style, linewidth=2,
                  label=f'{name}: {len(settled)} of {grids}')
    axes.set_xscale('log')
    axes.set_xlim(0.01, PROGRAM_CAP)
    axes.set_ylim(0, grids + 2)
    axes.set_xlabel('time per grid (s, whole process, log scale)')
    axes.set_ylabel('grids settled')
    axes.set_title(f'{grids} standard grids, american-english lower-case words, 60 s cap'
                   + (f'\n(this program: run of {run_date(text)})' if run_date(text) else ''), fontsize=10)
    axes.grid(True, which='both', alpha=0.3)
    axes.legend(loc='upper left')
    figure.tight_layout()
    figure.savefig(svg, format='svg', metadata={'Date': None})
    pyplot.close(figure)
    print(f'plot written to {svg}', file=sys.stderr)


# ------------------------------------------------------------------- main

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    which = parser.add_mutually_exclusive_group()
    which.add_argument('--all', action='store_true', help='every suite with every list it runs with')
    which.add_argument('--suites', help='comma-separated suites (' + ', '.join(SUITES) + '), each '
                                        'with every list it runs with')
    which.add_argument('--quick', action='store_true',
                       help='a handful of hard grids with american and american-cut; no plain search, '
                            'no how-far runs, README untouched')
    parser.add_argument('-j', '--jobs', type=int, default=min(4, os.cpu_count() or 1),
                        help='processors to use, the first this many the script may run on; every run '
                             'is pinned to its share (default: min(4, nproc))')
    parser.add_argument('--run-cores', type=int, metavar='C',
                        help='processors for each run of the program (default: all of -j, so one at a '
                             'time); with fewer, -j / C run side by side')
    parser.add_argument('--grids', help='comma-separated shell patterns of grid names, e.g. "15.*,open-*"')
    parser.add_argument('--lists', help='comma-separated word lists to keep (' + ', '.join(LISTS) +
                                        '; "both" for american,large)')
    parser.add_argument('--threads', help='comma-separated thread counts for the threads suite, which '
                                          'this adds (default: 1, 2, 8 where there are more, and nproc)')
    parser.add_argument('--cap', type=float, default=PROGRAM_CAP, help='seconds per run (default 60)')
    parser.add_argument('--no-plain', action='store_true', help='skip the plain search')
    far = parser.add_mutually_exclusive_group()
    far.add_argument('--how-far', action='store_true',
                     help='for every run stopped at the cap, run the driver as long again with --progress '
                          'to tell how far the search got (default: only the sizes and squares suites)')
    far.add_argument('--no-how-far', action='store_true', help='not even for those')
    parser.add_argument('--build-dir', type=Path,
                        help='take the binaries from this build folder as they are '
                             '(default: build and use build-bench, Release)')
    parser.add_argument('--compare', metavar='DIR|REVISION',
                        help='also run this build ("before": a build folder as it is, or a git revision '
                             'built here) on every run, interleaved with the one under test ("after")')
    readme = parser.add_mutually_exclusive_group()
    readme.add_argument('--write-readme', action='store_true',
                        help='write the tables into bench/README.md even for a subset')
    readme.add_argument('--no-readme', action='store_true', help='never write bench/README.md')
    parser.add_argument('--plot', action='store_true',
                        help='only redraw bench/cactus.svg from the table in bench/README.md')
    return parser.parse_args()


def selection(args):
    """{suite: lists} to run."""
    if args.quick:
        chosen = dict(QUICK)
    elif args.all:
        chosen = {name: list(s.lists) for name, s in SUITES.items()}
    elif args.suites:
        chosen = {}
        for name in args.suites.split(','):
            if name not in SUITES:
                sys.exit(f'no suite {name}: choose from {", ".join(SUITES)}')
            chosen[name] = list(SUITES[name].lists)
    else:
        chosen = {name: list(lists) for name, lists in DEFAULT.items()}
    if args.threads and 'threads' not in chosen:
        chosen['threads'] = list(SUITES['threads'].lists)
    if args.lists:
        keep = set()
        for name in args.lists.split(','):
            names = ['american', 'large'] if name == 'both' else [name]
            for n in names:
                if n not in LISTS:
                    sys.exit(f'no word list {n}: choose from {", ".join(LISTS)}')
            keep.update(names)
        keep.add('generated')
        chosen = {s: [n for n in lists if n in keep] for s, lists in chosen.items()}
    return {s: lists for s, lists in chosen.items() if lists}


def thread_counts(text):
    if text:
        try:
            counts = {int(c) for c in text.split(',')}
        except ValueError:
            sys.exit(f'--threads {text}: comma-separated positive counts')
        if min(counts) < 1:
            sys.exit(f'--threads {text}: comma-separated positive counts')
    else:
        hardware = os.cpu_count() or 1
        counts = {2, hardware} | ({8} if hardware > 8 else set())
    return sorted(counts | {1})


def main():
    global PROGRAM_CAP
    args = parse_args()
    if args.plot:
        plot_cactus()
        return 0
    PROGRAM_CAP = args.cap
    chosen = selection(args)
    if not chosen:
        sys.exit('no suite or list left to run')
    if args.quick and not args.grids:
        args.grids = ','.join(QUICK_GRIDS)
    patterns = args.grids.split(',') if args.grids else ['*']
    wanted = lambda name: any(fnmatch.fnmatchcase(name, p) for p in patterns)  # noqa: E731
    plain = not args.no_plain and not args.quick
    counts = thread_counts(args.threads)
    cpus = processors(max(1, args.jobs))
    # The program races its questions on every hardware thread, so by
    # default one run of it has all the processors -j grants.
    run_cores = max(1, min(args.run_cores or len(cpus), len(cpus)))

    ensure_tools()
    if args.build_dir:
        work = args.build_dir.resolve()
        after = Build('', work, f'the build in {work} ({revision()} in the source)')
    else:
        work = REPO / 'build-bench'
        build(work)
        after = Build('', work, f'commit {revision()}, built in {work}')
    builds = [after]
    if args.compare:
        before = other_build(args.compare, work)
        after.label = 'after'
        builds = [before, after]
    runs_dir = work / 'bench-runs'
    word_lists = WordLists(work / 'bench-data')

    # Folders and vocabularies first, so that the runs only run.
    cases = []  # (suite, grid, list name, vocabulary, folder)
    for suite_name, list_names in chosen.items():
        suite = SUITES[suite_name]
        for grid in suite.grids(work, wanted):
            for list_name in list_names:
                vocabulary = word_lists.for_grid(list_name, grid)
                folder = runs_dir / suite_name / list_name / grid.name
                prepare(folder, grid, vocabulary)
                cases.append((suite, grid, list_name, vocabulary, folder))
    if not cases:
        sys.exit('no grid matches')
    used = sorted({n for _, _, n, _, _ in cases if n in FIXED_LISTS}, key=list(LISTS).index)
    lists = {n: word_lists.fixed(n) for n in used}
    baselines, load_times = {}, {}
    for b in builds:
        for n in used:
            baselines[(b.label, n)], load_times[(b.label, n)] = baseline(
                n, lists[n], b, runs_dir, [c for c in cpus[:run_cores] if c is not None])

    def result_for(suite, grid, list_name, vocabulary, folder, b, threads=None):
        r = Result(suite, grid, list_name, b, threads)
        r.folder = folder
        r.cap = PROGRAM_CAP
        lengths = {s[2] for s in grid.slots}
        r.words = sum(n for length, n in vocabulary.lengths.items() if length in lengths)
        return r

    # Larger grids first, so that the runs that may hit the cap start early.
    cases.sort(key=lambda c: -len(c[1].slots))
    tasks, plain_tasks = [], []
    for suite, grid, list_name, vocabulary, folder in cases:
        how_far = args.how_far or (suite.how_far and not args.no_how_far and not args.quick)
        for b in builds:
            r = result_for(suite, grid, list_name, vocabulary, folder, b, 1 if suite.name == 'threads' else None)
            if suite.name == 'threads':
                tasks.append((1, r, lambda r, v=vocabulary: run_threads(r, v)))
            else:
                tasks.append((run_cores, r, lambda r, v=vocabulary, h=how_far: run_program(r, v, h)))
        if plain and suite.plain and len(grid.slots) <= PLAIN_MAX_SLOTS:
            r = result_for(suite, grid, list_name, vocabulary, folder, builds[-1])
            plain_tasks.append((1, r, run_plain))
    start = time.monotonic()
    results = run_all(tasks + plain_tasks, cpus, describe)
    plains = {r.key: r for r in results if r.plain_ran}
    results = [r for r in results if not r.plain_ran]

    # The thread counts above 1 on the slowest one-thread runs of each list.
    vocabularies = {(c[0].name, c[1].name, c[2]): (c[3], c[4]) for c in cases}
    more = []
    for list_name in chosen.get('threads', []):
        # Chosen by the build under test; a build compared with runs the same grids.
        ones = [r for r in results if r.threads == 1 and r.list_name == list_name and r.build is builds[-1]]
        ones.sort(key=lambda r: -slowness(r))
        for one in ones[:THREAD_GRIDS]:
            vocabulary, folder = vocabularies[one.key]
            for count in counts:
                for b in builds:
                    if count > 1:
                        r = result_for(one.suite, one.grid, list_name, vocabulary, folder, b, count)
                        more.append((count, r, lambda r, v=vocabulary: run_threads(r, v)))
    if more:
        results += run_all(more, cpus, describe)
    wall = time.monotonic() - start

    # Outputs against the plain search's, the other build's, the one-thread run's.
    firsts = {}
    for r in results:
        p = plains.get(r.key)
        if p is not None:
            r.plain_ran, r.plain_seconds, r.plain_timed_out = True, p.plain_seconds, p.plain_timed_out
            r.problems += [x for x in p.problems if x not in r.problems]
            if r.answer is not None and p.digest is not None:
                r.equal = p.digest == r.digest
                if not r.equal:
                    r.problems.append('MISMATCH: the output differs from the plain search\'s')
        if r.digest is not None:
            other = firsts.setdefault(r.key, r)
            if other.digest != r.digest:
                r.problems.append(f'MISMATCH: the output differs from that of {describe_run(other)}')

    text = report(results, builds, baselines, load_times, lists, cpus, run_cores, wall)
    print(text)
    default = not args.all and not args.suites and not args.quick and not args.threads
    whole = (default or args.all) and not args.grids and not args.lists and plain \
        and len(builds) == 1 and args.cap == 60
    if args.write_readme or (whole and not args.no_readme):
        write_readme(text)
        print(f'written to {README}', file=sys.stderr)
        plot_cactus()
    bad = [r for r in results if r.problems]
    if bad:
        print(f'{len(bad)} run(s) went wrong: ' + ', '.join(describe_run(r) for r in bad), file=sys.stderr)
        return 1
    return 0


def describe_run(r):
    text = f'{r.grid.name} ({r.list_name}'
    if r.threads:
        text += f', {r.threads} thread{"s" if r.threads > 1 else ""}'
    if r.build.label:
        text += f', {r.build.label}'
    return text + ')'


if __name__ == '__main__':
    sys.exit(main())
