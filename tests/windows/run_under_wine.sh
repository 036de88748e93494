#!/usr/bin/env bash
# Runs the end-to-end cases (every folder of tests/e2e/cases and
# tests/e2e/bad) and the prompt's wait test against crossword.exe under
# Wine, with the same fixtures and expectations as the native build.  The
# two differences lie in the platform, not in the program: standard output
# and standard error are text streams on Windows, so every line end written
# there is CR LF (run_case.sh expects that with CROSSWORD_E2E_CRLF=1), and a
# message that names the working directory names it as Wine maps it to a
# Windows path (CROSSWORD_E2E_WINDOWS_PATHS=1).  The input files are read
# as bytes on both builds, so the fixtures' CR and 0x1A bytes need no such
# allowance.
#
#   run_under_wine.sh EXE
#
# The Wine prefix lives beside EXE (wine-prefix/, or CROSSWORD_WINEPREFIX)
# and is made ready before the first case, so that Wine's start-up messages
# (configuration directory created, prefix updated) never reach a compared
# stream.
set -uo pipefail
exe=$(realpath "$1")
e2e=$(cd "$(dirname "$0")/../e2e" && pwd)

export WINEDEBUG=-all
export WINEPREFIX=${CROSSWORD_WINEPREFIX:-$(dirname "$exe")/wine-prefix}
# No Mono or Gecko: a console program needs neither, and without this the
# prefix set-up would offer to download them.
export WINEDLLOVERRIDES='mscoree,mshtml='

# wineboot -i makes the prefix, or brings one made by another Wine version
# up to date; either way its messages go to a log, not to a case's streams.
mkdir -p "$WINEPREFIX"
log=$WINEPREFIX.wineboot.log
if ! { wineboot -i && wineserver -w; } </dev/null >"$log" 2>&1 || [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wineboot -i could not make the Wine prefix $WINEPREFIX:"
  cat "$log"
  exit 1
fi

# One server for the whole run.  Left to itself, a wineserver exits a few
# seconds after its last process, and the next case starts another.  Once
# in CI a case (bad/width-at-int-min) came back with status 1 and nothing
# on either stream, which no run of the program gives; a case starting
# while the old server goes down is the likely cause, and a server kept up
# for the run leaves no such moment.  It came back once more with a server
# kept up (bad/slot-left-of-grid), so such a run is also tried again once
# (run_case.sh, CROSSWORD_E2E_RETRY_SILENT); a second silent run fails.
wineserver -p
trap 'wineserver -k; wineserver -w' EXIT

failed=()
for dir in "$e2e"/cases/* "$e2e"/bad/*; do
  [ -d "$dir" ] || continue
  CROSSWORD_E2E_CRLF=1 CROSSWORD_E2E_WINDOWS_PATHS=1 CROSSWORD_E2E_RETRY_SILENT=1 bash "$e2e/run_case.sh" "$dir" wine "$exe" ||
    failed+=("$(basename "$(dirname "$dir")")/$(basename "$dir")")
done
bash "$e2e/wait_test.sh" wine "$exe" || failed+=(wait_test)

if [ ${#failed[@]} -gt 0 ]; then
  echo "under Wine, ${#failed[@]} failed: ${failed[*]}"
  exit 1
fi
echo "under Wine, all end-to-end cases passed"
