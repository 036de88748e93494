"""Our program as the benchmark runs it: the build under test, and earlier
builds of ours to compare with.

The build under test is a Release build in build-bench/ (or a build folder
taken as it is).  An earlier build is a build folder as it is, or a git
revision of this repository: exported with git archive and built in
build-bench/vs-<commit>/, kept for the next run.  Each build gives the
program (timed) and its crossword_bench driver (the search's counters,
the plain search).  An older driver may lack options; the runs then only
lose those figures.
"""

import hashlib
import subprocess
import sys
from pathlib import Path

from . import filling
from .counters import parse as parse_counters
from .runner import Run, run_capped
from .tools import Missing, require_commands


def shown(path):
    """A path as short as it reads from here: relative to the current
    folder when under it."""
    try:
        return str(Path(path).resolve().relative_to(Path.cwd()))
    except ValueError:
        return str(path)


def cmake_build(build_dir, source, what):
    require_commands('cmake', 'ninja', 'g++')
    log = Path(build_dir) / 'bench-build.log'
    Path(build_dir).mkdir(parents=True, exist_ok=True)
    # A build takes up to a minute with nothing else to show: say where it goes.
    print(f'building {what} in {shown(build_dir)} (Release); its log: {shown(log)}', file=sys.stderr, flush=True)
    with open(log, 'wb') as out:
        for command in (['cmake', '-S', str(source), '-B', str(build_dir), '-G', 'Ninja',
                         '-DCMAKE_BUILD_TYPE=Release'],
                        ['cmake', '--build', str(build_dir), '--target', 'crossword', 'crossword_bench']):
            if subprocess.run(command, stdout=out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL).returncode != 0:
                raise Missing(f'the build in {shown(build_dir)} failed: see {shown(log)}')


def cmake_target(build_dir, target, binary, needs):
    """Builds one more target in a configured build folder of ours; the
    path of its binary.  A target that this configuration does not have
    (it needs `needs`) is one line, exit 2."""
    log = Path(build_dir) / 'bench-build.log'
    with open(log, 'ab') as out:
        done = subprocess.run(['cmake', '--build', str(build_dir), '--target', target], stdout=out,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL).returncode == 0
    path = Path(build_dir) / binary
    if not done or not path.exists():
        raise Missing(f'{target} did not build in {shown(build_dir)} (it needs {needs}): see {shown(log)}')
    return path


def git(repo, *args):
    try:
        return subprocess.run(['git', '-C', str(repo), *args], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
    except FileNotFoundError:  # no git: the header then names no revision
        return subprocess.CompletedProcess(args, 127, '', '')


def describe_revision(repo):
    head = git(repo, 'log', '-1', '--format=%h (%cs)')
    if head.returncode != 0:
        return 'an unknown revision'
    dirty = git(repo, 'status', '--porcelain', '--', 'puzzle', 'solver', 'console').stdout.strip()
    return f'commit {head.stdout.strip()}' + (' with uncommitted changes to the program' if dirty else '')


class Build:
    def __init__(self, label, folder, origin):
        self.label = label    # the column the tables show it in
        self.folder = Path(folder)
        self.origin = origin  # what it was built from, for the report's header
        self.program = self.folder / 'crossword'
        self.driver = self.folder / 'bench' / 'crossword_bench'
        for binary in (self.program, self.driver):
            if not binary.exists():
                raise Missing(f'{binary} is missing: build the targets crossword and crossword_bench')


def under_test(repo, build_dir=None):
    """The build the benchmark measures: build_dir as it is, or a fresh
    Release build in build-bench/."""
    if build_dir is not None:
        return Build('ours', Path(build_dir).resolve(), f'the build in {build_dir}')
    folder = Path(repo) / 'build-bench'
    cmake_build(folder, repo, 'ours')
    return Build('ours', folder, describe_revision(repo) + ', Release build')


def earlier(repo, which, work):
    """An earlier build of ours: a build folder as it is, or a revision of
    this repository built in WORK/vs-<commit>/."""
    path = Path(which)
    if path.is_dir():
        return Build(path.resolve().name, path.resolve(), f'the build in {which}')
    require_commands('git', 'tar')
    found = git(repo, 'rev-parse', '--verify', '--quiet', f'{which}^{{commit}}')
    if found.returncode != 0:
        raise Missing(f'--vs {which}: neither a build folder nor a revision of this repository')
    commit = found.stdout.strip()
    folder = Path(work) / f'vs-{commit[:12]}'
    source = folder / 'src'
    if not (source / 'CMakeLists.txt').exists():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(['git', '-C', str(repo), 'archive', commit], capture_output=True)
        if archive.returncode != 0 or subprocess.run(['tar', '-x', '-C', str(source)],
                                                     input=archive.stdout).returncode != 0:
            raise Missing(f'--vs {which}: could not export {commit[:12]}')
    cmake_build(folder / 'build', source, f'--vs {which} ({commit[:7]})')
    short = git(repo, 'log', '-1', '--format=%h (%cs)', commit).stdout.strip()
    return Build(commit[:7], folder / 'build', f'commit {short}, Release build')


PROMPT = b'press any key'


def _driver_rejected(folder, tag, status):
    """crossword_bench stopped at its usage line: an older driver without
    the option asked for."""
    return status == 2 and (Path(folder) / f'{tag}.err').read_text(errors='replace').startswith('usage:')


def keep_answers(folder, tags):
    """The listings are large: keep only the answer part of each output,
    and the whole output where something went wrong."""
    for tag in tags:
        path = Path(folder) / f'{tag}.out'
        if path.exists():
            lines = filling.answer_lines(path.read_bytes())
            (Path(folder) / f'{tag}.answer').write_bytes(b'\n'.join(lines or []))
            path.unlink()


def _read_answer(run, output, case):
    run.digest = hashlib.sha256(output).hexdigest()
    run.answer, rows = filling.parse_output(output)
    if run.answer is None:
        run.problems.append('no size lines in the output')
    elif rows is not None:
        fault = filling.check(case.grid, rows, case.vocabulary.counts)
        if fault:
            run.problems.append(f'BAD FILLING: {fault}')


def _answered_none(output):
    """Whether output (the program's, cut off) holds the whole answer
    "not solushion": the program prints it, flushed, before it looks for
    the slots that cannot be filled together, which a cap may cut."""
    return output.endswith(b'\n' + filling.FAILURE_LINE + b'\n')


def run_program(build, kind, case, cpus, cap, how_far, counters=True):
    """The program timed under GNU time, then its driver for the search's
    counters on the same processors: to the end when the program finished,
    or with --progress for as long again (how_far) when it was stopped.
    Where there is no filling the program then looks for the slots that
    cannot be filled together, for 10 s or more: its time is the search's
    seconds from the driver's stats line, and a cap that falls in that look
    does not stop the run."""
    run = Run(build.label, kind, case, len(cpus), cap)
    tag = build.label + (f'-c{len(cpus)}' if len(cpus) > 1 else '')
    fast = tag + '-fast'
    run.measured(run_capped([str(build.program)], case.folder, tag, cap, cpus, measure=True))
    output = (case.folder / f'{tag}.out').read_bytes() if (case.folder / f'{tag}.out').exists() else b''
    explaining = run.timed_out and _answered_none(output)
    if not run.timed_out or explaining:
        if explaining:
            run.timed_out = False
        elif run.status != 0:
            run.problems.append(f'exited with status {run.status}')
        elif not output.endswith(PROMPT):
            run.problems.append('the output does not end with the prompt')
        if not run.problems:
            if output.endswith(PROMPT):
                output = output[:-len(PROMPT)]
            _read_answer(run, output, case)
            if counters and not run.problems:
                driven = run_capped([str(build.driver), 'fast'], case.folder, fast, cap * 1.5, cpus)
                found = parse_counters((case.folder / f'{fast}.err').read_text(errors='replace'))
                # A driver stopped in the look after its stats line still gave them.
                stats_given = found is not None and not found.get('partial')
                if stats_given and ((not driven.timed_out and driven.status == 0) or run.answer == 'none'):
                    run.counters = found
                    if (case.folder / f'{fast}.out').read_bytes() != output:
                        run.problems.append('MISMATCH: crossword_bench fast printed other than the program')
                    if run.answer == 'none' and 'seconds' in found:
                        run.seconds = float(found['seconds'])
            if explaining and run.answer == 'none' and not (run.counters and 'seconds' in run.counters):
                run.timed_out = True  # no search time to go by: as stopped at the cap
                run.answer = None
    elif how_far and counters:
        driven = run_capped([str(build.driver), 'fast', '--progress'], case.folder, fast, cap, cpus)
        if _driver_rejected(case.folder, fast, driven.status):
            run.note = 'the driver takes no --progress'
        else:
            run.counters = parse_counters((case.folder / f'{fast}.err').read_text(errors='replace'))
    if not run.problems:
        keep_answers(case.folder, [tag, fast])
    return run


def run_plain(build, case, cpus, cap):
    """The plain chronological search: the reference output."""
    run = Run('plain', 'plain', case, len(cpus), cap)
    run.measured(run_capped([str(build.driver), 'plain'], case.folder, 'plain', cap, cpus,
                            deep_stack=True))
    if not run.timed_out:
        if run.status != 0:
            run.problems.append(f'the plain search exited with status {run.status}')
        else:
            _read_answer(run, (case.folder / 'plain.out').read_bytes(), case)
    if not run.problems:
        keep_answers(case.folder, ['plain'])
    return run
