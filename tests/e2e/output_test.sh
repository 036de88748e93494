#!/usr/bin/env bash
# Standard output that cannot be written: a full disk (/dev/full, where the
# platform has it), a closed stream, and a pipe whose reader has gone.  Each
# run must end with exit status 1 and the one line that says so on standard
# error, after any other failure's line, and not be killed by SIGPIPE; with
# standard error closed as well, the status alone tells.
#
#   output_test.sh PROGRAM [ARGS...]
set -u
program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A pipe with no reader: the reader is gone before the program starts, so
# that the first write fails whatever the timing.
exec 3> >(exit 0)
wait $!

# The redirections are applied in the run's subshell, after the "2>" that
# catches its standard error, so "2>&-" among them closes it.
#   run NAME VOCABULARY CROSSWORD REDIRECTIONS EXPECTED_STDERR
run() {
  rm -rf "$work/run" && mkdir "$work/run"
  printf '%s' "$2" >"$work/run/vocabulary.txt"
  printf '%s' "$3" >"$work/run/crossword.txt"
  (cd "$work/run" && eval "exec \"\${program[@]}\" </dev/null $4") 2>"$work/err"
  local status=$?
  if [ "$status" != 1 ]; then
    echo "$1: exit status $status, expected 1"
    failed=1
  fi
  if [ "$(cat "$work/err")" != "$5" ]; then
    echo "$1: standard error (expected, then actual):"
    printf '%s\n' "$5"
    cat "$work/err"
    failed=1
  fi
}

vocabulary=$'at\n'
crossword=$'2 1\n0 0 2 h\n'
if [ -w /dev/full ]; then
  run full-disk "$vocabulary" "$crossword" ">/dev/full" \
    "standard output: cannot be written: No space left on device"
  run full-disk-after-a-bad-input "$vocabulary" $'0 1\n' ">/dev/full" \
    $'crossword.txt:1: the grid width 0 is below 1\nstandard output: cannot be written: No space left on device'
  run full-disk-and-standard-error-closed "$vocabulary" "$crossword" ">/dev/full 2>&-" ""
else
  echo "no /dev/full here: the full-disk runs are left out"
fi
run closed-standard-output "$vocabulary" "$crossword" ">&-" \
  "standard output: cannot be written: Bad file descriptor"
run closed-standard-output-and-error "$vocabulary" "$crossword" ">&- 2>&-" ""
run broken-pipe "$vocabulary" "$crossword" ">&3" "standard output: cannot be written: Broken pipe"
exec 3>&-

[ $failed = 0 ] && echo "failed-output: ok"
exit $failed
