#!/usr/bin/env bash
# Runs the program once on one case folder and compares standard output,
# standard error and the exit status with what the folder expects.
#
#   run_case.sh CASE_DIR PROGRAM [ARGS...]
#
# The case folder holds the input files the program should find
# (vocabulary.txt, crossword.txt; either may be missing), optionally
# "stdin" (default: empty input), and either
#   expected_stdout [expected_stderr] [expected_status]   (defaults: empty, 0)
# or, for a bad input, "message": the one line expected on standard error
# (after the warnings found before it, if any), with "press any key" alone
# on standard output and exit status 1.
#
# In the expected streams, @WORKDIR@ stands for the folder the program runs
# in, as the program sees it: the physical path, or with
# CROSSWORD_E2E_WINDOWS_PATHS=1 the path Wine gives it (winepath -w).
#
# With CROSSWORD_E2E_CRLF=1 the expected streams get CR LF line ends, as
# text streams have on Windows.
set -u
case_dir=$1
shift
name=$(basename "$case_dir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in vocabulary.txt crossword.txt; do
  [ -f "$case_dir/$f" ] && cp "$case_dir/$f" "$work/$f"
done
stdin=/dev/null
[ -f "$case_dir/stdin" ] && stdin=$case_dir/stdin

if [ -f "$case_dir/message" ]; then
  printf 'press any key' >"$work/expected_stdout"
  cp "$case_dir/message" "$work/expected_stderr"
  expected_status=1
else
  cp "$case_dir/expected_stdout" "$work/expected_stdout"
  if [ -f "$case_dir/expected_stderr" ]; then
    cp "$case_dir/expected_stderr" "$work/expected_stderr"
  else
    : >"$work/expected_stderr"
  fi
  expected_status=0
  [ -f "$case_dir/expected_status" ] && expected_status=$(cat "$case_dir/expected_status")
fi
if grep -q '@WORKDIR@' "$work/expected_stdout" "$work/expected_stderr"; then
  if [ "${CROSSWORD_E2E_WINDOWS_PATHS:-0}" = 1 ]; then
    workdir=$(winepath -w "$work" 2>/dev/null | tr -d '\r')
  else
    workdir=$(cd "$work" && pwd -P)
  fi
  for f in expected_stdout expected_stderr; do
    WORKDIR=$workdir perl -pi -e 's/\@WORKDIR\@/$ENV{WORKDIR}/g' "$work/$f"
  done
fi
if [ "${CROSSWORD_E2E_CRLF:-0}" = 1 ]; then
  for f in expected_stdout expected_stderr; do
    perl -0pi -e 's/\n/\r\n/g' "$work/$f"
  done
fi

(cd "$work" && "$@" <"$stdin" >"$work/actual_stdout" 2>"$work/actual_stderr")
status=$?
# Under Wine a case has now and then come back with nothing on either
# stream, which no run of the program gives (every run writes at least the
# prompt); the same case passes natively and on the next try.  With
# CROSSWORD_E2E_RETRY_SILENT=1 such a run is tried once more, and says so.
if [ "${CROSSWORD_E2E_RETRY_SILENT:-0}" = 1 ] && [ ! -s "$work/actual_stdout" ] && [ ! -s "$work/actual_stderr" ] &&
  { [ -s "$work/expected_stdout" ] || [ -s "$work/expected_stderr" ]; }; then
  echo "$name: nothing on either stream (exit status $status); trying once more"
  (cd "$work" && "$@" <"$stdin" >"$work/actual_stdout" 2>"$work/actual_stderr")
  status=$?
fi

failed=0
for stream in stdout stderr; do
  if ! cmp -s "$work/expected_$stream" "$work/actual_$stream"; then
    echo "$name: standard ${stream#std} differs (expected, then actual, bytes shown by cat -A):"
    diff <(cat -A "$work/expected_$stream") <(cat -A "$work/actual_$stream") | head -40
    failed=1
  fi
done
if [ "$status" != "$expected_status" ]; then
  echo "$name: exit status $status, expected $expected_status"
  failed=1
fi
[ $failed = 0 ] && echo "$name: ok"
exit $failed
