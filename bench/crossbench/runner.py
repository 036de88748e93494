"""Running one program on one input: pinned, capped, measured.

Every run is pinned with taskset to processors of its own, so that the
program sees only those (ours starts one search per processor it may run
on): a one-core run sees one core.  It runs in the input's folder with
standard input from /dev/null, its output into TAG.out and TAG.err, under
GNU time for its peak resident memory, and is killed at the cap.  The wait
blocks in waitpid: subprocess's own timeouts poll in steps of up to 50 ms,
which would blur short times.

The pool hands out the benchmark's processors: one-core runs go side by
side, one to a processor; a run on more cores runs alone, pinned to the
first of them, so that multi-core figures are taken one run at a time.
"""

import concurrent.futures
import os
import resource
import signal
import subprocess
import threading
import time
from pathlib import Path

from .tools import GNU_TIME


def pinned(command, cpus):
    """command confined to cpus by taskset, which execs it, so that its
    threads and children inherit the set."""
    return ['taskset', '-c', ','.join(map(str, cpus)), *command] if cpus else list(command)


def _deep_stack():
    """The plain search recurses once per slot: give the run the largest
    stack it may have."""
    _, hard = resource.getrlimit(resource.RLIMIT_STACK)
    resource.setrlimit(resource.RLIMIT_STACK, (hard, hard))


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _kill_timed(pid):
    """Kills the command GNU time runs, so that time still writes its peak;
    the whole group when that command is not found."""
    try:
        children = Path(f'/proc/{pid}/task/{pid}/children').read_text().split()
    except OSError:
        children = []
    if not children:
        _kill_group(pid)
    for child in children:
        try:
            os.kill(int(child), signal.SIGKILL)
        except ProcessLookupError:
            pass


class Outcome:
    """What one capped run gave."""

    def __init__(self, seconds, timed_out, status, rss_kib=None):
        self.seconds = seconds
        self.timed_out = timed_out
        self.status = status
        self.rss_kib = rss_kib


def run_capped(command, folder, tag, cap, cpus, measure=False, deep_stack=False):
    """Runs command in folder; measure=True runs it under GNU time for its
    peak RSS.  GNU time is tiny, so the peak is not inflated by a large
    parent, which a child exec'd from this script would inherit."""
    folder = Path(folder)
    rss_path = folder / f'{tag}.rss'
    if measure:
        rss_path.unlink(missing_ok=True)
        command = [str(GNU_TIME), '-f', '%M', '-o', str(rss_path), *command]
    with open(folder / f'{tag}.out', 'wb') as out, open(folder / f'{tag}.err', 'wb') as err:
        start = time.monotonic()
        process = subprocess.Popen(pinned(command, cpus), cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err, start_new_session=True,
                                   preexec_fn=_deep_stack if deep_stack else None)
        fired = threading.Event()

        def stop():
            fired.set()
            (_kill_timed if measure else _kill_group)(process.pid)

        timer = threading.Timer(cap, stop)
        timer.start()
        status = process.wait()
        seconds = time.monotonic() - start
        timer.cancel()
        if fired.is_set():
            _kill_group(process.pid)  # whatever the stopped command left in its group
    rss = None
    if measure:
        try:
            rss = int(rss_path.read_text().split()[-1])
        except (OSError, ValueError, IndexError):
            pass
    return Outcome(seconds, fired.is_set(), status, rss)


def processors(count):
    """The first `count` processors this script may run on."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[:max(1, count)]


class Pool:
    """Runs tasks on the processors: a task of one core takes a free one;
    a task of more cores waits for all of them and runs alone, pinned to
    the first `cores`.  Tasks start in the order given."""

    def __init__(self, cpus):
        self.cpus = list(cpus)
        self.free = list(cpus)
        self.queue = []
        self.condition = threading.Condition()

    def _take(self, cores):
        alone = cores > 1
        with self.condition:
            ticket = object()
            self.queue.append(ticket)
            self.condition.wait_for(lambda: self.queue[0] is ticket and
                                    len(self.free) >= (len(self.cpus) if alone else 1))
            self.queue.pop(0)
            held = list(self.free) if alone else self.free[:1]
            self.free = [c for c in self.free if c not in held]
            self.condition.notify_all()
        return held

    def _give(self, held):
        with self.condition:
            self.free = sorted(self.free + held)
            self.condition.notify_all()

    def run(self, tasks, progress=None):
        """tasks: (cores, function of the processors it runs on).  Returns
        their results in order; progress(result, done, total) after each."""
        done = [0]
        lock = threading.Lock()

        def one(cores, work):
            held = self._take(cores)
            try:
                result = work(sorted(held)[:cores])
            finally:
                self._give(held)
            with lock:
                done[0] += 1
                if progress:
                    progress(result, done[0], len(tasks))
            return result

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(self.cpus)) as pool:
            futures = [pool.submit(one, cores, work) for cores, work in tasks]
            return [f.result() for f in futures]


class Run:
    """One program's run on one input: what the tables and the scorer read."""

    FIELDS = ('program', 'kind', 'suite', 'grid', 'list', 'cores', 'cap', 'seconds', 'timed_out',
              'status', 'rss_kib', 'answer', 'digest', 'counters', 'problems', 'size', 'slots', 'words',
              'base_seconds', 'base_rss_kib', 'note')

    def __init__(self, program, kind, case, cores, cap):
        self.program = program       # the column: 'ours', a build's label, 'qxw', 'gecode', 'plain'
        self.kind = kind             # 'ours', 'build', 'peer' or 'plain'
        self.suite = case.suite.name
        self.grid = case.grid.name
        self.list = case.list_name
        self.cores = cores
        self.cap = cap
        self.size = case.grid.size
        self.slots = len(case.grid.slots)
        self.words = case.words
        self.seconds = None
        self.timed_out = False
        self.status = None
        self.rss_kib = None
        self.answer = None           # 'filled' or 'none' once it finished and was read
        self.digest = None           # of our output less the prompt: the exact first filling
        self.counters = None         # the search's counters ('partial': how far a stopped one got)
        self.problems = []           # faults that make the benchmark fail
        self.note = ''               # why a figure is missing, e.g. an older driver
        self.base_seconds = None     # the same program with the same list and no slots
        self.base_rss_kib = None

    @property
    def settled(self):
        return self.answer is not None and not self.problems

    @property
    def key(self):
        return (self.suite, self.grid, self.list)

    def measured(self, outcome):
        self.seconds, self.timed_out = outcome.seconds, outcome.timed_out
        self.status, self.rss_kib = outcome.status, outcome.rss_kib

    def to_json(self):
        return {name: getattr(self, name) for name in self.FIELDS}

    @classmethod
    def from_json(cls, data):
        run = cls.__new__(cls)
        for name in cls.FIELDS:
            setattr(run, name, data.get(name))
        run.problems = run.problems or []
        run.note = run.note or ''
        return run
