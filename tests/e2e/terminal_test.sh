#!/usr/bin/env bash
# The status line on a real terminal: the program runs in a tmux pane, on
# the fixture in terminal/, whose search takes seconds on one processor
# (about 10 s in a Release build; the program is pinned to one where
# taskset is there, since on many cores it divides the proof and is done
# before its line shows): a 5 x 6 grid of six
# across and five down slots, with the words of a and b that have an even
# number of b's for the rows and an odd number for the columns, one entry
# of each.  Counting b's by rows gives an even total and by columns an odd
# one, so there is no filling; the search can only show that by ruling out
# the ways to place letters, which takes long for any search
# that reasons cell by cell.
#
#   1. A run to the end in a pane 120 columns wide, narrowed to 40 while the
#      line shows: the line starts with the time searched and says what the
#      search is doing within 119 columns, then within 39, where its clock
#      still runs, so that the line keeps changing; when the run ends, the
#      screen (history
#      included) reads exactly as the program's standard output, with the
#      note on the slots that cannot be filled together (expected_note)
#      before the prompt and the typed key after it: no broken line left by
#      a redraw or by the narrowing, and the answer where it belongs.
#   2. Ctrl-C, SIGTERM and SIGHUP while the line shows: the program dies of
#      that signal, and the line (with the terminal's echoed ^C) is gone
#      from the screen.  Given the library built from slow_erase.cpp,
#      SIGTERM once more with the erase held for 0.4 s: a redraw between
#      the erase and the end, which once left the line on screen in CI,
#      would show every time.
#   3. Standard output to a file: the prompt shows on the terminal all the
#      same, after the notes on standard error, and the file is unchanged.
#
#   terminal_test.sh PROGRAM [SLOW_ERASE_LIBRARY]
#
# Exit 77 (skipped) when tmux is missing, or when the search ended before
# the line appeared, so that there was nothing to check.
set -u
program=$(realpath "$1")
shim=
[ -n "${2:-}" ] && shim=$(realpath "$2")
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
# and records its status; the program's own process id goes to "pid".  The
# shell's own standard error goes nowhere, so that its report of a death by
# a signal ("Terminated") stays off the screen; the program's is the pane.
# With $preload set, the program runs with that library preloaded.
#   start NAME COLUMNS [REDIRECTION]
pin=
if command -v taskset >/dev/null; then
  cpu=$(taskset -pc $$ 2>/dev/null | sed -e 's/.*: *//' -e 's/[-,].*//')
  [ -n "$cpu" ] && pin="taskset -c $cpu"
fi
preload=
start() {
  rm -f "$work/status" "$work/pid"
  socket=crossword-terminal-test-$$-$1
  sockets+=("$socket")
  local env=
  [ -n "$preload" ] && env="env LD_PRELOAD=\"$preload\""
  tmux_ new-session -d -x "$2" -y 30 -s run \
    "cd '$work' && trap : INT; exec 3>&2 2>/dev/null;
     sh -c 'echo \$\$ >pid; exec $env $pin \"\$0\" 2>&3 3>&-' '$program' ${3:-}; echo \$? >status; sleep 600" ||
    exit 1
}
# The whole screen, history included, without trailing blanks; command
# substitution drops the empty lines below the text.
# Lines the pane wrapped are joined, as written.
screen() { tmux_ capture-pane -p -J -t run -S - -E - | sed -e 's/[[:space:]]*$//'; }
visible() { tmux_ capture-pane -p -t run 2>/dev/null; }

# The status line starts with its clock: 4.5 s, 1 min 05 s, 1 h 02 min 05 s.
clock='^([0-9]+\.[0-9] s|[0-9]+ min [0-9]{2} s|[0-9]+ h [0-9]{2} min [0-9]{2} s)'
# The status line on screen now, if any.
status_line() { visible | grep -E "$clock" | head -1; }
# Waits up to 60 s for the status line; prints it.  Fails when the run ends
# first.
wait_for_line() {
  for _ in $(seq 600); do
    line=$(status_line)
    [ -n "$line" ] && { printf '%s\n' "$line"; return 0; }
    [ -f "$work/status" ] && return 1
    sleep 0.1
  done
  return 1
}
# Fails unless the line names what the search does and fits in $1 columns.
check_line() {
  if [ ${#2} -gt "$1" ]; then
    echo "status line of ${#2} columns where $1 are free: '$2'"
    failed=1
  fi
  if ! grep -qE "$clock: (looking for any filling|[0-9]+ of 11 slots settled)" <<<"$2"; then
    echo "status line without the clock, then 'looking for any filling' or 'k of 11 slots settled': '$2'"
    failed=1
  fi
}
wait_for_status() {
  for _ in $(seq 600); do
    [ -s "$work/status" ] && return 0
    sleep 0.1
  done
  return 1
}

failed=0

# 1. A run to the end, narrowed while the line shows.
start to-the-end 120
if ! line=$(wait_for_line); then
  echo "the search ended before the status line appeared: nothing to check (skipped)"
  exit 77
fi
check_line 119 "$line"
tmux_ resize-window -t run -x 40
# The line is redrawn at the next count after the resize.
for _ in $(seq 50); do
  # The run may have ended meanwhile: then there is no line to check.
  line=$(wait_for_line) || { line=; break; }
  [ ${#line} -le 39 ] && break
  sleep 0.1
done
if [ -n "$line" ] && [ ! -f "$work/status" ]; then
  check_line 39 "$line"
  # The clock runs on at 40 columns: a line read over a second later differs.
  # Beside the other tests under the sanitizers, the pane has once shown the
  # same line 1.2 s later, so it gets up to 6 s before that counts.
  sleep 1.2
  later=$(status_line)
  for _ in $(seq 48); do
    [ -z "$later" ] || [ "$later" != "$line" ] && break
    sleep 0.1
    later=$(status_line)
  done
  if [ -n "$later" ] && [ "$later" = "$line" ]; then
    echo "the status line at 40 columns has not changed in 6 s: '$line'"
    failed=1
  fi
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
# The note on the slots that cannot be filled together stands between the
# answer and the prompt.
expected=$(sed -e 's/[[:space:]]*$//' -e '$d' "$fixture/expected_stdout"; cat "$fixture/expected_note"
           sed -n '$p' "$fixture/expected_stdout"; printf 'x\n')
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

# 2. A signal while the line shows: Ctrl-C typed, SIGTERM and SIGHUP sent;
# SIGTERM again with the erase held, where the library was built.
for run in INT TERM HUP ${shim:+held-TERM}; do
  signal=${run#held-}
  preload=
  [ "$run" != "$signal" ] && preload=$shim
  start "signal-$run" 40
  if ! line=$(wait_for_line); then
    echo "the search ended before the status line appeared: nothing to check (skipped)"
    exit 77
  fi
  if [ $signal = INT ]; then
    tmux_ send-keys -t run C-c
  else
    kill -s $signal "$(cat "$work/pid")"
  fi
  if ! wait_for_status; then
    echo "the program did not end on SIG$signal"
    exit 1
  fi
  status=$(cat "$work/status")
  expected_status=$((128 + $(kill -l $signal)))
  if [ "$status" != $expected_status ]; then
    echo "exit status $status after SIG$signal, expected $expected_status (death by SIG$signal)"
    failed=1
  fi
  # The listing and the blank line after the size lines stay; nothing follows.
  # The pane may not yet have read the program's last bytes (the erase) when
  # its status is written: the screen gets up to 2 s to catch up.
  expected=$(sed -e 's/[[:space:]]*$//' "$fixture/expected_stdout" | sed -n '1,/^Field\.size() /p')
  actual=$(screen)
  for _ in $(seq 20); do
    [ "$actual" = "$expected" ] && break
    sleep 0.1
    actual=$(screen)
  done
  if [ "$actual" != "$expected" ]; then
    echo "the screen after SIG$signal${preload:+ (the erase held)} holds more than the listing (expected, then actual):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
    failed=1
  fi
done
preload=

# 3. Standard output to a file, on a puzzle that prints a warning and has
# no filling for a reason the program names.
printf 'ab\n' >"$work/vocabulary.txt"
printf '3 1\n0 0 2 H\n0 0 3 h\n' >"$work/crossword.txt"
start prompt 120 '>answer.txt'
for _ in $(seq 100); do
  visible | grep -q '^press any key$' && break
  [ -f "$work/status" ] && break
  sleep 0.1
done
tmux_ send-keys -t run x Enter
if ! wait_for_status; then
  echo "the program did not end after the key, with standard output to a file"
  exit 1
fi
expected="crossword.txt:2: warning: the 1st slot (x 0, y 0, length 2, H) has the direction H, which is neither h nor v: every letter of the slot goes to its start cell; write h for a slot along its row or v for one down its column
note: vocabulary.txt has no word of length 3 for the 2nd slot (x 0, y 0, length 3, h)
1 warning (crossword.txt:2: the 1st slot (x 0, y 0, length 2, H) has the direction H, which is neither h nor v: every letter of the slot goes to its start cell; write h for a slot along its row or v for one down its column)
press any key
x"
actual=$(screen)
if [ "$actual" != "$expected" ]; then
  echo "the screen with standard output to a file (expected, then actual):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
  failed=1
fi
if ! cmp -s "$work/answer.txt" <(printf 'ab 0\n \n002H \n003h \n \nField[0].size() 1 \nField.size() 3 \n \nnot solushion\npress any key'); then
  echo "standard output in the file is not the program's output alone:"
  cat -A "$work/answer.txt"
  failed=1
fi

[ $failed = 0 ] && echo "terminal: ok"
exit $failed
