#!/usr/bin/env bash
# The status line on a real terminal: the program runs in a tmux pane 40
# columns wide, on the fixture in terminal/, whose search takes seconds
# (about 4 s in a Release build on 15 hardware threads, 20 s on two):
# a 7 x 4 grid of four across and seven down slots, with the words of a and
# b that have an even number of b's for the rows and an odd number for the
# columns, three entries of each.  Counting b's by rows gives an even total
# and by columns an odd one, so there is no filling; the search can only
# show that by ruling out the ways to place letters, which takes long for
# any search that reasons cell by cell.
#
#   1. A run to the end: while the search goes on, the screen shows the
#      status line within 39 columns; when it ends, the screen (history
#      included) reads exactly as the program's standard output, with the
#      typed key after the prompt: no broken line left by a redraw, and the
#      grid where it belongs.
#   2. Ctrl-C while the line shows: the program dies of SIGINT, and the line
#      (with the terminal's echoed ^C) is gone from the screen.
#
#   terminal_test.sh PROGRAM
#
# Exit 77 (skipped) when tmux is missing, or when the search ended before
# the line appeared, so that there was nothing to check.
set -u
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/terminal
command -v tmux >/dev/null || { echo "tmux is not installed (apt-get install tmux): skipped"; exit 77; }

work=$(mktemp -d)
# Each run gets a tmux server of its own: a server still shutting down
# would refuse the next session.
socket=
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done
  rm -rf "$work"
}
sockets=()
trap cleanup EXIT
cp "$fixture/vocabulary.txt" "$fixture/crossword.txt" "$work/"
echo 'set-option -g history-limit 10000' >"$work/tmux.conf"

# The pane's shell keeps a trap for SIGINT, so that it outlives the
# program's death by Ctrl-C (its children still get the default action)
# and records its status.
start() {
  rm -f "$work/status"
  socket=crossword-terminal-test-$$-$1
  sockets+=("$socket")
  tmux_ new-session -d -x 40 -y 30 -s run \
    "cd '$work' && trap : INT; '$program'; echo \$? >status; sleep 600" || exit 1
}
# The whole screen, history included, without trailing blanks; command
# substitution drops the empty lines below the text.
screen() { tmux_ capture-pane -p -t run -S - -E - | sed -e 's/[[:space:]]*$//'; }
visible() { tmux_ capture-pane -p -t run 2>/dev/null; }

# Waits up to 60 s for the status line; prints it.  Fails when the run ends
# first.
wait_for_line() {
  for _ in $(seq 600); do
    line=$(visible | grep -E 'slots? fixed|^[0-9]+/[0-9]+$' | head -1)
    [ -n "$line" ] && { printf '%s\n' "$line"; return 0; }
    [ -f "$work/status" ] && return 1
    sleep 0.1
  done
  return 1
}
wait_for_status() {
  for _ in $(seq 600); do
    [ -s "$work/status" ] && return 0
    sleep 0.1
  done
  return 1
}

failed=0

# 1. A run to the end.
start to-the-end
if ! line=$(wait_for_line); then
  echo "the search ended before the status line appeared: nothing to check (skipped)"
  exit 77
fi
if [ ${#line} -gt 39 ]; then
  echo "status line of ${#line} columns in a 40-column terminal: '$line'"
  failed=1
fi
if ! grep -qE '^(searching: )?[0-9]+ of 11 slots fixed' <<<"$line"; then
  echo "status line without 'k of 11 slots fixed': '$line'"
  failed=1
fi
# The search may take minutes on a small machine under the sanitizers.
for _ in $(seq 3000); do
  visible | grep -q 'press any key$' && break
  [ -f "$work/status" ] && break
  sleep 0.1
done
tmux_ send-keys -t run x Enter
if ! wait_for_status; then
  echo "the program did not end after the key"
  exit 1
fi
expected=$(sed -e 's/[[:space:]]*$//' "$fixture/expected_stdout"; printf 'x\n')
actual=$(screen)
if [ "$actual" != "$expected" ]; then
  echo "the screen after the run differs from the program's output (expected, then actual):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
  failed=1
fi
if [ "$(cat "$work/status")" != 0 ]; then
  echo "exit status $(cat "$work/status") after the key, expected 0"
  failed=1
fi

# 2. Ctrl-C while the line shows.
start interrupted
if ! line=$(wait_for_line); then
  echo "the search ended before the status line appeared: nothing to check (skipped)"
  exit 77
fi
tmux_ send-keys -t run C-c
if ! wait_for_status; then
  echo "the program did not end on Ctrl-C"
  exit 1
fi
status=$(cat "$work/status")
if [ "$status" != 130 ]; then
  echo "exit status $status after Ctrl-C, expected 130 (death by SIGINT)"
  failed=1
fi
# The listing and the blank line after the size lines stay; nothing follows.
expected=$(sed -e 's/[[:space:]]*$//' "$fixture/expected_stdout" | sed -n '1,/^Field\.size() /p')
actual=$(screen)
if [ "$actual" != "$expected" ]; then
  echo "the screen after Ctrl-C holds more than the listing (expected, then actual):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
  failed=1
fi

[ $failed = 0 ] && echo "terminal: ok"
exit $failed
