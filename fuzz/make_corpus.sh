#!/usr/bin/env bash
# Rebuilds the fixture part of the seed corpus: one seed per end-to-end
# folder, its vocabulary.txt, a line "%%", then its crossword.txt (a missing
# file counts as empty).  Seeds not named after a folder are kept as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus
mkdir -p "$out"
rm -f "$out"/case-* "$out"/bad-*
for kind in cases bad; do
  prefix=${kind%s}
  for dir in tests/e2e/$kind/*/; do
    name=$(basename "$dir")
    {
      if [ -f "$dir/vocabulary.txt" ]; then
        cat "$dir/vocabulary.txt"
        # the separator must start a line
        [ -s "$dir/vocabulary.txt" ] && [ "$(tail -c 1 "$dir/vocabulary.txt" | od -An -tx1 | tr -d ' ')" != 0a ] && printf '\n'
      fi
      printf '%%%%\n'
      [ -f "$dir/crossword.txt" ] && cat "$dir/crossword.txt"
    } >"$out/$prefix-$name"
  done
done
