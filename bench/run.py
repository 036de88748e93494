#!/usr/bin/env python3
"""The search benchmark: runs the program on benchmark grids with real word
lists and tabulates time, memory and search effort.

For each grid and word list it runs, each in a folder of its own holding
vocabulary.txt and crossword.txt:
  - the program itself (stdin from /dev/null, wall time, capped at 60 s),
    under GNU time for its peak resident memory;
  - `crossword_bench fast`, for the search's node count (only when the
    program finished in time: it repeats the same search);
  - `crossword_bench plain`, the plain chronological search, capped at 5 s.
The program's output (less the closing prompt) is compared with the plain
search's wherever that finishes, and every printed filling is checked on
its own: each slot holds a word of the list, crossings agree, no word is
used twice.  A mismatch, a bad filling or a crash makes the script exit 1;
targets that are not met do not.

The table goes to standard output and, on a run of the whole set, into
bench/README.md between the markers of its "Search benchmark" section; the
cactus plot bench/cactus.svg (standard grids settled against time, the
program's line from that table and one line for each peer from the shared
benchmarks README) is then drawn again from it.  --plot only redraws the
plot from the table as it stands, without running anything.

    bench/run.py [-j N] [--grids PATTERN[,PATTERN...]] [--lists american|large|both]
                 [--no-plain] [--build-dir DIR] [--write-readme | --no-readme]
    bench/run.py --plot

Python 3 standard library, and matplotlib for the plot.  Needs cmake,
ninja, g++, and installs the Debian packages wamerican, wamerican-large,
time and python3-matplotlib when they are missing.
"""

import argparse
import concurrent.futures
import datetime
import fnmatch
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from collections import Counter
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
BENCH = REPO / 'bench'
SHARED = REPO.parent / 'shared' / 'benchmarks'
README = BENCH / 'README.md'
CACTUS = BENCH / 'cactus.svg'
BEGIN_MARK = '<!-- search-benchmark:begin (written by bench/run.py) -->'
END_MARK = '<!-- search-benchmark:end -->'

PROGRAM_CAP = 60.0  # seconds for one run of the program
PLAIN_CAP = 5.0     # seconds for one run of the plain search
PROMPT = b'press any key'
TIME = '/usr/bin/time'

# name: (dictionary file, Debian package that ships it)
WORD_LISTS = {
    'american': ('/usr/share/dict/american-english', 'wamerican'),
    'large': ('/usr/share/dict/american-english-large', 'wamerican-large'),
}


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


def ensure_tools(list_names):
    missing = [WORD_LISTS[n][1] for n in list_names if not Path(WORD_LISTS[n][0]).exists()]
    if not Path(TIME).exists():
        missing.append('time')
    if missing:
        apt_install(missing)


def make_word_list(name, folder):
    """The dictionary's lower-case a-z words, each once, in file order."""
    source = Path(WORD_LISTS[name][0])
    seen = set()
    words = []
    for raw in source.read_bytes().split(b'\n'):
        word = raw.strip(b'\r')
        if re.fullmatch(rb'[a-z]+', word) and word not in seen:
            seen.add(word)
            words.append(word)
    path = folder / f'{name}.txt'
    data = b''.join(w + b'\n' for w in words)
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)
    return path, words


def build(build_dir):
    subprocess.run(['cmake', '-S', str(REPO), '-B', str(build_dir), '-G', 'Ninja',
                    '-DCMAKE_BUILD_TYPE=Release'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', str(build_dir), '--target', 'crossword', 'crossword_bench'],
                   check=True, stdout=subprocess.DEVNULL)


# ------------------------------------------------------------------ grids

class Grid:
    def __init__(self, name, group, path):
        self.name = name      # shown in the table
        self.group = group    # 'own', 'no-filling' or 'standard'
        self.path = path
        fields = path.read_text().split()
        self.width, self.height = int(fields[0]), int(fields[1])
        self.slots = [(int(fields[i]), int(fields[i + 1]), int(fields[i + 2]), fields[i + 3])
                      for i in range(2, len(fields) - 3, 4)]


def all_grids():
    grids = [Grid(p.stem, 'own', p) for p in sorted((BENCH / 'grids').glob('*.txt'))]
    grids += [Grid(p.stem, 'no-filling', p) for p in sorted((SHARED / 'no-filling').glob('*.txt'))]
    grids += [Grid(p.stem, 'standard', p) for p in sorted((SHARED / 'grids').glob('*.txt'))]
    return grids


def lists_for(grid):
    """american-english for every grid; the large list for our own grids."""
    return ['american', 'large'] if grid.group == 'own' else ['american']


# ---------------------------------------------------------------- running

def run_measured(command, folder, cap, out_path, err_path):
    """Runs command under GNU time in folder with stdin from /dev/null.
    Returns (wall seconds, timed out, exit status, peak RSS in KiB).  GNU
    time is tiny, so its child's peak is not inflated by a large parent's
    memory, which a child exec'd from this script would inherit."""
    rss_path = folder / 'rss.txt'
    rss_path.unlink(missing_ok=True)
    seconds, timed_out, status = run_capped([TIME, '-f', '%M', '-o', str(rss_path), *command],
                                            folder, cap, out_path, err_path, kill_children)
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


def run_capped(command, folder, cap, out_path, err_path, kill=kill_group):
    """Runs command in folder with stdin from /dev/null; past cap seconds
    kill(pid) stops it.  Returns (wall seconds, timed out, exit status).
    The wait blocks in waitpid: subprocess's own timeouts poll, in steps of
    up to 50 ms, which would blur short times."""
    with open(out_path, 'wb') as out, open(err_path, 'wb') as err:
        start = time.monotonic()
        process = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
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
    for line in err_path.read_text(errors='replace').splitlines():
        if line.startswith('stats '):
            return dict(field.split('=', 1) for field in line.split()[1:])
    return None


def answer_lines(output):
    """The lines after the listing and the size lines: the grid rows or the
    failure line.  The words are lower-case a-z, so no word can pass for
    the size line that ends the listing."""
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
    twice = [w.decode() for w, n in uses.items() if n > vocabulary[w]]
    if twice:
        return f'used more often than listed: {", ".join(twice[:5])}'
    for cy, row in enumerate(rows):
        for cx, letter in enumerate(row):
            if letter != ord(' ') and (cx, cy) not in covered:
                return f'cell {cx} {cy} holds a letter but lies in no slot'
    return None


class Result:
    def __init__(self, grid, list_name):
        self.grid = grid
        self.list_name = list_name
        self.words = 0             # list words of a length some slot has
        self.seconds = None        # the program's wall time
        self.timed_out = False     # the program ran into its cap
        self.status = None         # the program's exit status
        self.rss = None            # the program's peak resident memory, KiB
        self.answer = None         # 'filled' or 'none' when the program finished
        self.stats = None          # crossword_bench fast's statistics
        self.plain_seconds = None  # the plain search's wall time
        self.plain_timed_out = False
        self.plain_ran = False
        self.equal = None          # program output == plain output; None: not compared
        self.problems = []         # faults that make the benchmark fail

    @property
    def settled(self):
        return self.answer is not None and not self.problems


def run_one(grid, list_name, list_path, vocabulary, lengths, binaries, runs_dir, plain):
    result = Result(grid, list_name)
    slot_lengths = {s[2] for s in grid.slots}
    result.words = sum(n for length, n in lengths.items() if length in slot_lengths)
    folder = runs_dir / list_name / grid.name
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    shutil.copyfile(grid.path, folder / 'crossword.txt')
    (folder / 'vocabulary.txt').symlink_to(list_path)
    program, bench = binaries

    result.seconds, result.timed_out, result.status, result.rss = run_measured(
        [str(program)], folder, PROGRAM_CAP, folder / 'program.out', folder / 'program.err')
    output = (folder / 'program.out').read_bytes()
    if not result.timed_out:
        if result.status != 0:
            result.problems.append(f'the program exited with status {result.status}')
        elif not output.endswith(PROMPT):
            result.problems.append('the program\'s output does not end with the prompt')
        else:
            output = output[:-len(PROMPT)]
            lines = answer_lines(output)
            result.answer = 'none' if lines is not None and lines[:1] == [b'not solushion'] else 'filled'
            fault = check_filling(grid, output, vocabulary)
            if fault:
                result.problems.append(f'BAD FILLING: {fault}')
            _, fast_timed_out, fast_status = run_capped(
                [str(bench), 'fast'], folder, PROGRAM_CAP * 1.5, folder / 'fast.out', folder / 'fast.err')
            if not fast_timed_out and fast_status == 0:
                result.stats = parse_stats(folder / 'fast.err')
                if (folder / 'fast.out').read_bytes() != output:
                    result.problems.append('MISMATCH: crossword_bench fast printed other than the program')

    if plain:
        result.plain_ran = True
        result.plain_seconds, result.plain_timed_out, plain_status = run_capped(
            [str(bench), 'plain'], folder, PLAIN_CAP, folder / 'plain.out', folder / 'plain.err')
        if not result.plain_timed_out:
            if plain_status != 0:
                result.problems.append(f'the plain search exited with status {plain_status}')
            elif result.answer is not None:
                result.equal = (folder / 'plain.out').read_bytes() == output
                if not result.equal:
                    result.problems.append('MISMATCH: the program\'s output differs from the plain search\'s')

    # The listings are large; keep them only where something is wrong.
    if not result.problems:
        for name in ('program.out', 'fast.out', 'plain.out'):
            path = folder / name
            if path.exists():
                lines = answer_lines(path.read_bytes())
                (folder / (name[:-4] + '.answer')).write_bytes(b'\n'.join(lines or []))
                path.unlink()
    return result


def baseline(list_name, list_path, program, runs_dir):
    """Peak RSS (KiB) and wall time of the program with the same vocabulary
    and no slots: what loading and listing alone cost."""
    folder = runs_dir / list_name / '_no-slots'
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    (folder / 'crossword.txt').write_text('1 1\n')
    (folder / 'vocabulary.txt').symlink_to(list_path)
    peaks, times = [], []
    for _ in range(3):
        seconds, _, _, rss = run_measured([str(program)], folder, PROGRAM_CAP,
                                          folder / 'program.out', folder / 'program.err')
        times.append(seconds)
        if rss is not None:
            peaks.append(rss)
    (folder / 'program.out').unlink(missing_ok=True)
    return (min(peaks) if peaks else None), min(times)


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


def result_text(r):
    if r.problems:
        return '**' + '; '.join(r.problems) + '**'
    if r.timed_out:
        return 'not settled'
    return r.answer


def table(results, baselines):
    head = ('| grid | list | words | slots | program (s) | plain (s) | peak RSS (MiB) '
            '| above no-slot (MiB) | nodes | questions | outputs | result |\n'
            '|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n')
    rows = []
    for r in results:
        base = baselines.get(r.list_name)
        above = '' if r.rss is None or base is None else mib(r.rss - base)
        plain = seconds_text(r.plain_seconds, r.plain_timed_out, PLAIN_CAP) if r.plain_ran else 'not run'
        nodes = r.stats.get('nodes', '') if r.stats else ''
        questions = r.stats.get('questions', '') if r.stats else ''
        if r.equal is None:
            outputs = '—'
        else:
            outputs = 'equal' if r.equal else '**MISMATCH**'
        rows.append(f'| {r.grid.name} | {r.list_name} | {r.words} | {len(r.grid.slots)} '
                    f'| {seconds_text(r.seconds, r.timed_out, PROGRAM_CAP)} | {plain} | {mib(r.rss)} '
                    f'| {above} | {nodes} | {questions} | {outputs} | {result_text(r)} |\n')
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
    """The time a run reached and, where it finished, the search's work:
    many questions mean time spent refuting early candidates one by one."""
    text = seconds_text(r.seconds, r.timed_out, PROGRAM_CAP)
    if r.stats:
        text += f' ({r.stats.get("nodes")} nodes, {r.stats.get("questions")} questions)'
    return text


def targets(results, baselines, list_sizes):
    """(target, verdict, detail) rows for the american-english runs."""
    am = {r.grid.name: r for r in results if r.list_name == 'american'}
    rows = []

    def within(names, limit, what):
        runs = [am[n] for n in names if n in am]
        if not runs:
            rows.append((what, 'not run', ''))
            return
        slow = [r for r in runs if not r.settled or r.seconds > limit]
        worst = max(runs, key=lambda r: (not r.settled, r.seconds))
        verdict = 'pass' if not slow and len(runs) == len(names) else 'FAIL'
        if len(runs) < len(names) and not slow:
            verdict = 'partly run'
        detail = f'{len(runs) - len(slow)} of {len(runs)} within {limit:g} s; slowest {worst.grid.name} ' \
                 f'{seconds_text(worst.seconds, worst.timed_out, PROGRAM_CAP)}'
        if slow:
            detail += '; missing: ' + ', '.join(f'{r.grid.name} {effort(r)}' for r in slow[:12])
            if len(slow) > 12:
                detail += f' and {len(slow) - 12} more'
        rows.append((what, verdict, detail))

    own = [r.grid.name for r in results if r.grid.group == 'own']
    own = sorted(set(own))
    small = [n for n in own if n.startswith(('open-4x4', 'open-5x5'))]
    within(small, 0.1, 'open squares up to 5 × 5 within 0.1 s')
    within([n for n in own if n.startswith('open-6x6')], 1.0, '6 × 6 open square within 1 s')
    standard = sorted(p.stem for p in (SHARED / 'grids').glob('*.txt'))
    within(standard, PROGRAM_CAP, f'all {len(standard)} standard grids settled, each within 60 s')
    fifteen = [n for n in standard if n.startswith('15.')] + [n for n in own if n.startswith('american-15x15')]
    within(fifteen, 1.0, 'every 15 × 15 within 1 s')

    for peer, times in peer_times().items():
        settled = [g for g, t in times.items() if t is not None]
        what = f'sum of our times below {peer}\'s over the {len(settled)} grids it settles'
        runs = [am[g] for g in settled if g in am]
        if len(runs) < len(settled):
            rows.append((what, 'not run' if not runs else 'partly run', ''))
            continue
        peer_sum = sum(times[g] for g in settled)
        ours = sum(r.seconds for r in runs)
        open_ = [r for r in runs if not r.settled]
        bound = '≥ ' if open_ else ''
        verdict = 'pass' if not open_ and ours < peer_sum else 'FAIL'
        detail = f'ours {bound}{ours:.2f} s, {peer} {peer_sum:.2f} s'
        if open_:
            detail += f'; {len(open_)} of them not settled (counted at their cap)'
        rows.append((what, verdict, detail))

    no_filling = sorted(p.stem for p in (SHARED / 'no-filling').glob('*.txt'))
    runs = [am[n] for n in no_filling if n in am]
    if runs:
        wrong = [r for r in runs if r.settled and r.answer != 'none']
        within(no_filling, 1.0, 'no-filling grids proved within 1 s each')
        if wrong:
            verdict = rows[-1]
            rows[-1] = (verdict[0], 'FAIL', verdict[2] + '; printed a filling: ' +
                        ', '.join(r.grid.name for r in wrong))
    else:
        rows.append(('no-filling grids proved within 1 s each', 'not run', ''))

    for list_name, size in list_sizes.items():
        base = baselines.get(list_name)
        runs = [r for r in results if r.list_name == list_name and r.rss is not None]
        what = f'peak RSS above the no-slot run within 4 × the vocabulary file ({list_name})'
        if not runs or base is None:
            rows.append((what, 'not run', ''))
            continue
        worst = max(runs, key=lambda r: r.rss)
        excess = worst.rss * 1024 - base * 1024
        verdict = 'pass' if excess <= 4 * size else 'FAIL'
        rows.append((what, verdict, f'largest {mib(excess / 1024)} MiB ({worst.grid.name}), limit '
                                    f'{4 * size / 2**20:.1f} MiB (file {size / 2**20:.2f} MiB, '
                                    f'no-slot run {base / 1024:.1f} MiB)'))
    return rows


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


def revision():
    try:
        head = subprocess.run(['git', '-C', str(REPO), 'log', '-1', '--format=%h (%cs)'],
                              capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(['git', '-C', str(REPO), 'status', '--porcelain', '--', 'puzzle',
                                'solver', 'console'], capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return 'unknown'
    return head + (' (with uncommitted changes under puzzle/, solver/ or console/)' if dirty else '')


def report(results, baselines, load_times, list_sizes, list_counts, jobs, wall):
    lines = [
        f'Run of {datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z} at commit {revision()}.',
        f'Machine: {machine()}. {jobs} runs side by side; the whole benchmark took {wall / 60:.1f} min.',
        'Word lists: ' + '; '.join(f'{n} {list_counts[n]} words ({list_sizes[n] / 2**20:.2f} MiB)'
                                   for n in list_sizes) + '.',
        'No-slot runs (loading and listing alone, best of 3): ' + '; '.join(
            f'{n} {mib(b)} MiB, {load_times[n]:.3f} s' for n, b in baselines.items()) + '.',
    ]
    finished = [r for r in results if r.stats]
    model = sum(1 for r in finished if r.stats.get('model') == '1')
    lines.append(f'Search used: the letter model in {model} and the plain fallback in '
                 f'{len(finished) - model} of the {len(finished)} runs that finished.')
    text = '\n'.join(lines) + '\n\n' + table(results, baselines) + '\n'
    text += 'Targets (american-english):\n\n| target | verdict | detail |\n|---|---|---|\n'
    text += ''.join(f'| {t} | {v} | {d} |\n' for t, v, d in targets(results, baselines, list_sizes))
    return text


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
    table in bench/README.md; None where it did not settle the grid."""
    times = {}
    if BEGIN_MARK not in readme_text:
        return times
    block = readme_text.split(BEGIN_MARK, 1)[1].split(END_MARK, 1)[0]
    for line in block.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 12 or cells[1] != 'american' or not STANDARD_GRID.fullmatch(cells[0]):
            continue
        settled = cells[11] in ('filled', 'none')
        times[cells[0]] = float(cells[4]) if settled else None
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

def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('-j', '--jobs', type=int, default=min(4, os.cpu_count() or 1),
                        help='runs side by side (default: min(4, nproc))')
    parser.add_argument('--grids', help='comma-separated shell patterns of grid names, e.g. "15.*,open-*"')
    parser.add_argument('--lists', choices=['american', 'large', 'both'], default='both')
    parser.add_argument('--no-plain', action='store_true', help='skip the plain search')
    parser.add_argument('--build-dir', type=Path,
                        help='take the binaries from this build folder as they are '
                             '(default: build and use build-bench, Release)')
    readme = parser.add_mutually_exclusive_group()
    readme.add_argument('--write-readme', action='store_true',
                        help='write the table into bench/README.md even for a subset')
    readme.add_argument('--no-readme', action='store_true', help='never write bench/README.md')
    parser.add_argument('--plot', action='store_true',
                        help='only redraw bench/cactus.svg from the table in bench/README.md')
    args = parser.parse_args()
    if args.plot:
        plot_cactus()
        return 0

    list_names = ['american', 'large'] if args.lists == 'both' else [args.lists]
    ensure_tools(list_names)
    if args.build_dir:
        build_dir = args.build_dir.resolve()
    else:
        build_dir = REPO / 'build-bench'
        build(build_dir)
    binaries = (build_dir / 'crossword', build_dir / 'bench' / 'crossword_bench')
    for binary in binaries:
        if not binary.exists():
            sys.exit(f'{binary} is missing: build the targets crossword and crossword_bench')
    data_dir = build_dir / 'bench-data'
    runs_dir = build_dir / 'bench-runs'
    data_dir.mkdir(parents=True, exist_ok=True)

    grids = all_grids()
    if args.grids:
        patterns = args.grids.split(',')
        grids = [g for g in grids if any(fnmatch.fnmatchcase(g.name, p) for p in patterns)]
    jobs = [(g, n) for g in grids for n in lists_for(g) if n in list_names]
    if not jobs:
        sys.exit('no grid matches')

    lists = {}
    for name in list_names:
        path, words = make_word_list(name, data_dir)
        lengths = Counter(len(w) for w in words)
        lists[name] = (path, Counter(words), lengths, len(words), path.stat().st_size)
    list_sizes = {n: lists[n][4] for n in list_names}
    list_counts = {n: lists[n][3] for n in list_names}
    no_slot = {n: baseline(n, lists[n][0], binaries[0], runs_dir) for n in list_names}
    baselines = {n: rss for n, (rss, _) in no_slot.items()}
    load_times = {n: seconds for n, (_, seconds) in no_slot.items()}

    # Larger grids first, so the runs that may hit the cap start early.
    order = sorted(jobs, key=lambda job: -len(job[0].slots))
    start = time.monotonic()
    print_lock = threading.Lock()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(run_one, g, n, lists[n][0], lists[n][1], lists[n][2], binaries,
                               runs_dir, not args.no_plain): (g, n) for g, n in order}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            r = future.result()
            results[futures[future]] = r
            with print_lock:
                print(f'[{done}/{len(jobs)}] {r.grid.name} {r.list_name}: '
                      f'{seconds_text(r.seconds, r.timed_out, PROGRAM_CAP)} {result_text(r)}',
                      file=sys.stderr, flush=True)
    wall = time.monotonic() - start
    ordered = [results[job] for job in jobs]

    text = report(ordered, baselines, load_times, list_sizes, list_counts, args.jobs, wall)
    print(text)
    whole = not args.grids and args.lists == 'both' and not args.no_plain
    if args.write_readme or (whole and not args.no_readme):
        write_readme(text)
        print(f'written to {README}', file=sys.stderr)
        plot_cactus()
    bad = [r for r in ordered if r.problems]
    if bad:
        print(f'{len(bad)} run(s) went wrong: ' + ', '.join(f'{r.grid.name} ({r.list_name})' for r in bad),
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
