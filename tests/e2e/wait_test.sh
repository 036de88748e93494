#!/usr/bin/env bash
# The prompt's wait: blanks and line ends on an open pipe do not end the
# run; the first non-blank character does, with exit status 0.
#
#   wait_test.sh PROGRAM [ARGS...]
set -u
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
printf 'at\n' >"$work/vocabulary.txt"
printf '2 1\n0 0 2 h\n' >"$work/crossword.txt"
mkfifo "$work/in"
(cd "$work" && exec "$@" <in >out 2>err) &
pid=$!
exec 3>"$work/in"
printf '  \n\n\t \r\n' >&3

# Give the program ample time to reach the prompt and read what was sent.
for _ in $(seq 50); do
  grep -q 'press any key$' "$work/out" 2>/dev/null && break
  sleep 0.1
done
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended on blanks and line ends alone"
  exit 1
fi
if ! grep -q 'press any key$' "$work/out"; then
  echo "no prompt on standard output:"; cat -A "$work/out"
  exit 1
fi
printf ' x\n' >&3
wait "$pid"
status=$?
pid=
exec 3>&-
if [ "$status" != 0 ]; then
  echo "exit status $status after a non-blank character, expected 0"
  exit 1
fi
echo "waits-for-a-non-blank-character: ok"
