"""What the benchmark needs from the machine, and how it says that something
is missing: one line, never a traceback.

Anything the benchmark cannot do without (GNU time, taskset, a word list,
cmake, a peer's files) raises Missing with a sentence naming what to
install or give; bench/run.py prints that sentence alone and exits 2.  It
never installs anything itself: what goes on the machine is its owner's
choice.
"""

import shutil
from pathlib import Path

GNU_TIME = Path('/usr/bin/time')

# name: (file, Debian package that ships it)
DICTIONARIES = {
    'american': (Path('/usr/share/dict/american-english'), 'wamerican'),
    'large': (Path('/usr/share/dict/american-english-large'), 'wamerican-large'),
}
# command: Debian package that ships it
PACKAGES = {'cmake': 'cmake', 'ninja': 'ninja-build', 'g++': 'g++', 'git': 'git', 'tar': 'tar', 'taskset': 'util-linux'}


class Missing(Exception):
    """Something the run needs is not there; the message says what."""


def install_line(things, packages):
    """The one line for things missing, with the Debian packages that ship them."""
    noun = 'package' if len(packages) == 1 else 'packages'
    return f'missing {", ".join(things)}: install the Debian {noun} {" ".join(packages)}'


def require_basics(dictionaries):
    """GNU time, taskset and the named Debian word lists ('american',
    'large')."""
    things, packages = [], []
    for name in dictionaries:
        path, package = DICTIONARIES[name]
        if not path.exists():
            things.append(str(path))
            packages.append(package)
    if not GNU_TIME.exists():
        things.append(f'GNU time ({GNU_TIME})')
        packages.append('time')
    if not shutil.which('taskset'):
        things.append('taskset')
        packages.append(PACKAGES['taskset'])
    if things:
        raise Missing(install_line(things, packages))


def require_commands(*commands):
    missing = [c for c in commands if not shutil.which(c)]
    if missing:
        raise Missing(install_line(missing, [PACKAGES[c] for c in missing]))
