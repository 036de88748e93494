"""The report: a header on the run, one table per suite, the scoreboard.

A suite's table has a row per grid, list and core count: ours (time, peak
above the no-slot run, the search's counters, the plain search's time, the
result) and a column per other program that ran (an earlier build, a
peer), its time and what it printed.  "≥" marks counters of a search
stopped at the cap (how far it got).  bench/README.md defines each column;
a column added here is defined there too.
"""

import datetime
import os
from collections import defaultdict
from pathlib import Path

from .counters import number


def counted(count, noun):
    """'1 core', '8 cores': the noun in the number the count asks for."""
    return f'{count} {noun}' if count == 1 else f'{count} {noun}s'


def seconds_text(run):
    if run is None or (run.seconds is None and not run.timed_out):
        return ''
    return f'> {run.cap:g}' if run.timed_out else f'{run.seconds:.3f}'


def mib(kib):
    return '' if kib is None else f'{kib / 1024:.1f}'


def result_text(run):
    if run is None:
        return ''
    if run.problems:
        return '**' + '; '.join(run.problems) + '**'
    if run.timed_out:
        return 'not settled'
    return run.answer or run.note


def other_text(run):
    """An other program's cell: its time, and what it printed when that is
    not a filling."""
    if run is None:
        return ''
    if run.problems:
        return f'**{seconds_text(run)} {"; ".join(run.problems)}**'
    text = seconds_text(run)
    return text + ' none' if run.answer == 'none' else text


def count_text(run, key):
    value = number(run.counters, key) if run else None
    if value is None:
        return ''
    return f'≥ {value}' if run.counters.get('partial') else str(value)


def suite_table(runs, title):
    ours = [r for r in runs if r.kind == 'ours']
    others = sorted({r.program for r in runs if r.kind in ('build', 'peer')})
    by = {(r.program, r.key, r.cores): r for r in runs}
    plain = {r.key: r for r in runs if r.kind == 'plain'}
    head = ['grid', 'list', 'cores', 'words', 'slots', 'ours (s)', 'above no-slot (MiB)', 'nodes',
            'dead ends', 'questions', 'nogoods', 'plain (s)'] + [f'{o} (s)' for o in others] + ['result']
    lines = [f'{title}:', '', '| ' + ' | '.join(head) + ' |',
             '|---|---|' + '---:|' * (len(head) - 3) + '---|']
    for r in sorted(ours, key=lambda r: (r.grid, r.list, r.cores)):
        above = '' if r.rss_kib is None or r.base_rss_kib is None else mib(r.rss_kib - r.base_rss_kib)
        cells = [r.grid, r.list, str(r.cores), str(r.words), str(r.slots), seconds_text(r), above,
                 count_text(r, 'nodes'), count_text(r, 'failures'), count_text(r, 'questions'),
                 count_text(r, 'nogoods'),
                 seconds_text(plain.get(r.key)) if r.cores == 1 else '']
        cells += [other_text(by.get((o, r.key, r.cores))) for o in others]
        cells.append(result_text(r))
        lines.append('| ' + ' | '.join(cells) + ' |')
    return '\n'.join(lines) + '\n'


def targets_table(rows):
    shown = [row for row in rows if row[1] != 'not run']
    idle = [row[0] for row in rows if row[1] == 'not run']
    text = ''
    if shown:
        text = ('| target | verdict | detail |\n|---|---|---|\n'
                + ''.join(f'| {n} | {v} | {d} |\n' for n, v, d in shown))
    if idle:
        text += ('\n' if text else '') + 'Not run here: ' + '; '.join(idle) + '.\n'
    return text


def machine():
    cpu = 'unknown CPU'
    try:
        for line in Path('/proc/cpuinfo').read_text().splitlines():
            if line.startswith('model name'):
                cpu = line.split(':', 1)[1].strip()
                break
    except OSError:
        pass
    return f'{counted(os.cpu_count() or 1, "processor")}, {cpu}'


def cpu_ranges(cpus):
    """0,1,2,3,8 as 0-3,8."""
    ranges = []
    for c in cpus:
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ','.join(f'{a}-{b}' if a != b else f'{a}' for a, b in ranges)


def header(builds, peers, cpus, cores, cap, wall, lists, counts=(), skipped=(), rerun=''):
    """counts: the larger core counts that ran, of the inputs `rerun`
    describes; skipped: those asked for that the processors did not allow."""
    lines = [f'Run of {datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z}: ours is {builds[0].origin}.']
    for b in builds[1:]:
        lines.append(f'Earlier build {b.label}: {b.origin}.')
    if peers:
        lines.append('Peers: ' + ', '.join(p.label for p in peers) + '.')
    mode = ('each run pinned to one core of its own, side by side' if cores == 1 else
            f'each run on {cores} cores, one run at a time')
    more = ''
    if counts:
        more = f'{rerun or "the core-count inputs"} again on {", ".join(map(str, counts))} cores, one run at a time; '
    if skipped:
        more += (f'not on {", ".join(map(str, skipped))} cores (the benchmark had '
                 f'{counted(len(cpus), "processor")}); ')
    had = 'processor' if len(cpus) == 1 else 'processors'
    lines.append(f'Machine: {machine()}; the benchmark had {had} {cpu_ranges(cpus)}, {mode}; '
                 f'{more}cap {cap:g} s; {wall / 60:.1f} min in all.')
    if lists:
        lines.append('Word lists: ' + '; '.join(f'{v.name} {v.size:,} words' for v in lists) + '.')
    return '\n'.join(lines) + '\n'


def report(runs, suites, head, score_rows):
    """The whole report text: header, the suites' tables, the scoreboard."""
    by_suite = defaultdict(list)
    for r in runs:
        by_suite[r.suite].append(r)
    parts = [head]
    for name, suite in suites.items():
        if by_suite.get(name):
            parts.append(suite_table(by_suite[name], suite.title))
    parts.append('Targets (bench/targets.toml):\n\n' + targets_table(score_rows))
    return '\n'.join(parts)
