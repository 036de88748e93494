#!/usr/bin/env bash
# Builds the fuzz target (fuzz/) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes for a short fixed time starting
# from the committed seed corpus.  Any crash, leak, sanitizer report, hang
# or runaway allocation makes libFuzzer exit nonzero, and this script with
# it; the input that did it is kept under build-fuzz/artifacts and shown.
#
#   CROSSWORD_FUZZ_SECONDS   how long to fuzz (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${CROSSWORD_FUZZ_SECONDS:-60}

updated=0
install() {
  if [ $updated = 0 ]; then
    apt-get update -q
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
}

command -v clang++ >/dev/null || install clang
# The fuzzer runtime ships apart from the compiler; link a stub to see
# whether it is there.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi

echo "== fuzzing the loader and the search for ${seconds} s"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz
artifacts=build-fuzz/artifacts
rm -rf "$artifacts" build-fuzz/corpus
mkdir -p "$artifacts" build-fuzz/corpus
# New inputs go to build-fuzz/corpus; the committed seeds stay untouched.
if ! build-fuzz/fuzz_crossword -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -dict=fuzz/crossword.dict -print_final_stats=1 \
    -artifact_prefix="$artifacts/" build-fuzz/corpus fuzz/corpus; then
  for f in "$artifacts"/*; do
    [ -f "$f" ] || continue
    echo "== failing input $f:"
    od -c "$f" | head -40
  done
  exit 1
fi
