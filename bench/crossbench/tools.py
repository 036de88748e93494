"""What the benchmark needs from the machine, and how it says that something
is missing: one line, never a traceback.

Anything the benchmark cannot do without (GNU time, taskset, a word list,
cmake, a peer's files) raises Missing with a sentence naming what to
install or give; bench/run.py prints that sentence alone and exits 2.  The
Debian word lists and GNU time are installed with apt-get when the
benchmark runs as root, as a fresh CI machine does.
"""

import os
import shutil
import subprocess
from pathlib import Path

GNU_TIME = Path('/usr/bin/time')

# name: (file, Debian package that ships it)
DICTIONARIES = {
    'american': (Path('/usr/share/dict/american-english'), 'wamerican'),
    'large': (Path('/usr/share/dict/american-english-large'), 'wamerican-large'),
}


class Missing(Exception):
    """Something the run needs is not there; the message says what."""


_apt_updated = False


def apt_install(packages):
    """Installs Debian packages when running as root; otherwise Missing."""
    global _apt_updated
    if os.geteuid() != 0 or not shutil.which('apt-get'):
        raise Missing(f'missing {", ".join(packages)}: install {" ".join(packages)} and run again')
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    try:
        if not _apt_updated:
            subprocess.run(['apt-get', 'update', '-q'], check=True, env=env,
                           stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            _apt_updated = True
        subprocess.run(['apt-get', 'install', '-y', '-q', *packages], check=True, env=env,
                       stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError):
        raise Missing(f'missing {", ".join(packages)}, and apt-get could not install them') from None


def require_basics(dictionaries):
    """GNU time, taskset and the named Debian word lists ('american',
    'large'), installed when missing where that is possible."""
    packages = [DICTIONARIES[d][1] for d in dictionaries if not DICTIONARIES[d][0].exists()]
    if not GNU_TIME.exists():
        packages.append('time')
    if packages:
        apt_install(packages)
    if not shutil.which('taskset'):
        raise Missing('missing taskset (Debian package util-linux): every run is pinned with it')


def require_commands(*commands):
    for command in commands:
        if not shutil.which(command):
            raise Missing(f'missing {command}: the build needs cmake, ninja and g++')
