"""The search's counters, as crossword_bench prints them on standard error.

At the end of a search it prints one line "stats key=value ..." (nodes,
failures, questions, slots_fixed, nogoods, seconds and so on); with
--progress it prints "progress key=value ..." now and then while it runs.
Where it finds no filling it then looks for the slots that cannot be
filled together and prints "explain seconds=... slots=... minimal=..."
after the stats line: those pairs are taken too, each key with "explain_"
before it, so that "seconds" stays the search's own.
The keys change as the search does, so the parse takes every key=value
pair it finds, ignores any other token and any other line, and never
fails: counters that are missing are simply absent.
"""


def fields(line):
    """The key=value pairs of one line, as strings."""
    pairs = {}
    for token in line.split()[1:]:
        key, sep, value = token.partition('=')
        if sep and key:
            pairs[key] = value
    return pairs


def parse(text):
    """The counters of the closing stats line, with those of the explain
    line after it; failing that, of the last progress line, with 'partial'
    set (how far a stopped search got); None when there is neither."""
    last = None
    found = None
    for line in text.splitlines():
        if found is None and line.startswith('stats '):
            found = fields(line)
        elif found is not None and line.startswith('explain '):
            found.update({'explain_' + key: value for key, value in fields(line).items()})
        elif found is None and line.startswith('progress '):
            last = line
    if found is not None:
        return found
    if last is None:
        return None
    counters = fields(last)
    counters['partial'] = '1'
    return counters


def number(counters, key):
    """A counter as an int or float, or None when it is missing or not a
    number."""
    if not counters or key not in counters:
        return None
    text = counters[key]
    try:
        return int(text)
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return None
