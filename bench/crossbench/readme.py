"""The generated part of bench/README.md: the scoreboard between two
markers, which a full run rewrites and nothing else touches."""

from pathlib import Path

README = Path(__file__).resolve().parent.parent / 'README.md'
BEGIN = '<!-- scoreboard:begin (written by bench/run.py) -->'
END = '<!-- scoreboard:end -->'


def write(text, path=README):
    """Replaces what lies between the markers; appends them when missing."""
    block = f'{BEGIN}\n{text.rstrip()}\n{END}'
    current = path.read_text() if path.exists() else '# Benchmarks\n'
    if BEGIN in current and END in current:
        before, rest = current.split(BEGIN, 1)
        after = rest.split(END, 1)[1]
        new = before + block + after
    else:
        new = current.rstrip('\n') + '\n\n' + block + '\n'
    path.write_text(new)
