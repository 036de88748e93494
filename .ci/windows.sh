#!/usr/bin/env bash
# CI, Windows: cross-builds crossword.exe with MinGW-w64, checks that it
# imports only DLLs every Windows has, runs the end-to-end cases against it
# under Wine, and types at its prompt in a real console window (Wine's
# console on Xvfb).  Installs the cross compiler, Wine and the X tools when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for pkg in g++-mingw-w64-x86-64 wine wine64 cmake ninja-build xvfb xdotool imagemagick; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -q
  # Recommends would add fonts, graphics and sound stacks that a console
  # program under Wine never uses.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

echo "== Windows build (MinGW-w64, statically linked)"
cmake -S . -B build-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=OFF --no-warn-unused-cli
cmake --build build-windows

echo "== imports of crossword.exe"
bash tests/windows/check_imports.sh build-windows/crossword.exe

echo "== end-to-end cases under Wine"
# A bound on the whole run, so that a Wine that hangs (at set-up or in a
# case) fails the step instead of holding the machine.
timeout 300 bash tests/windows/run_under_wine.sh build-windows/crossword.exe

echo "== the prompt in a console window (Wine's console on Xvfb)"
# About 10 s; the screenshot stays in build-windows/console-test.png.
timeout 120 bash tests/windows/console_test.sh build-windows/crossword.exe build-windows/console-test.png
