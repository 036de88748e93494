#!/usr/bin/env bash
# The prompt's wait in a real console window: crossword.exe runs on the
# shipped 4 x 4 example in Wine's console (wineconsole) on an Xvfb screen,
# and keys are typed into that window with xdotool as a person would.
# Blanks and Enter must not end the run; a letter and Enter must, with exit
# status 0.  A batch file around the program records its status, so the
# test tells "ended before the letter" from "ended after it".  The screen
# with the prompt and the typed letter is kept as a PNG (ImageMagick's
# import).
#
#   console_test.sh EXE [SCREENSHOT]   (default: console-test.png beside EXE)
#
# Needs wine, xvfb, xdotool and imagemagick; the Wine prefix is the one
# run_under_wine.sh uses (wine-prefix/ beside EXE, or CROSSWORD_WINEPREFIX).
set -uo pipefail
exe=$(realpath "$1")
shot=$(realpath -m "${2:-$(dirname "$exe")/console-test.png}")
example=$(cd "$(dirname "$0")/../../examples/mini" && pwd)

export WINEDEBUG=-all
export WINEPREFIX=${CROSSWORD_WINEPREFIX:-$(dirname "$exe")/wine-prefix}
export WINEDLLOVERRIDES='mscoree,mshtml='

work=$(mktemp -d)
xvfb=
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# timeout(1) stops the test with SIGTERM: the EXIT trap still ends Xvfb and Wine.
trap "exit 1" TERM INT

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >"$work/wineboot.log" 2>&1
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "could not make the Wine prefix:"; cat "$work/wineboot.log"; exit 1; }
fi

cp "$exe" "$example/vocabulary.txt" "$example/crossword.txt" "$work/"
# Lines of a batch file are read one at a time, so %errorlevel% is the
# program's status, not the one before it started.
printf '@crossword.exe\r\n@echo %%errorlevel%% > status.txt\r\n' >"$work/run.bat"

# Xvfb picks a free display and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")

(cd "$work" && exec wine wineconsole cmd /c run.bat) >"$work/wine.log" 2>&1 &

window=
for _ in $(seq 300); do
  window=$(xdotool search --name 'cmd\.exe' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no console window appeared within 30 s:"; cat "$work/wine.log"
  exit 1
fi
# The example loads and fills at once; give the program time to reach the
# prompt (keys typed earlier would wait in the console's input anyway).
sleep 3
xdotool windowfocus --sync "$window"

failed=0
if [ -f "$work/status.txt" ]; then
  echo "the program ended before any key was typed (status $(tr -d '\r' <"$work/status.txt"))"
  failed=1
fi
xdotool type --delay 50 '  '
xdotool key Return
sleep 2
if [ -f "$work/status.txt" ]; then
  echo "the program ended on blanks and Enter (status $(tr -d '\r' <"$work/status.txt"))"
  failed=1
fi
xdotool type --delay 50 'x'
sleep 0.5
import -window root "$shot" && echo "screenshot: $shot"
xdotool key Return

for _ in $(seq 300); do [ -s "$work/status.txt" ] && break; sleep 0.1; done
status=$(tr -d '\r\n ' <"$work/status.txt" 2>/dev/null)
if [ "$status" != 0 ]; then
  echo "after a letter and Enter: status '${status:-none: still running}', expected 0"
  failed=1
fi
[ $failed = 0 ] && echo "console window: ok"
exit $failed
