"""The search's counters, as crossword_bench prints them on standard error.

At the end of a search it prints one line "stats key=value ..." (nodes,
failures, questions, slots_fixed, nogoods, seconds and so on); with
--progress it prints "progress key=value ..." now and then while it runs.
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
    """The counters of the closing stats line; failing that, of the last
    progress line, with 'partial' set (how far a stopped search got); None
    when there is neither."""
    last = None
    for line in text.splitlines():
        if line.startswith('stats '):
            return fields(line)
        if line.startswith('progress '):
            last = line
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
