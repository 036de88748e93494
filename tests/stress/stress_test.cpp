// Huge inputs, generated at run time: millions of words, a million slots
// alone or crossing, tokens of 100 MB.  They check that the run completes
// and is right, never how long it takes (bench/README.md has the figures).
// Most run the built program, named by the environment variable
// CROSSWORD_PROGRAM, in a scratch folder; the one-cell fillings and the
// lattice run in process so the independent checker can see the filling.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "tests/stress/stress_inputs.h"
#include "tests/support/filling_checker.h"
#include "tests/support/reference_length_order.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for one run, removed with everything in it.
struct Scratch {
    std::string path;  // the folder, made under TMPDIR or /tmp

    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/crossword-stress-XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) path = pattern;
    }
    ~Scratch() {
        for (const char* name : {"vocabulary.txt", "crossword.txt", "stdout", "stderr"})
            std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

// What one run of the program left.
struct ProgramRun {
    int status;       // exit status, or -1 when it did not exit normally
    std::string out;  // all of standard output
    std::string err;  // all of standard error
};

// Runs the program in the folder with empty standard input.  With a
// nonzero limit the run gets that much address space at most, so an
// allocation far beyond what the input needs fails instead of passing
// unnoticed on a big machine.
ProgramRun runProgram(const Scratch& dir, rlim_t addressSpace = 0) {
    const char* program = std::getenv("CROSSWORD_PROGRAM");
    if (program == nullptr) {
        ADD_FAILURE() << "CROSSWORD_PROGRAM is not set";
        return {-1, "", ""};
    }
    const pid_t child = fork();
    if (child == 0) {
        if (addressSpace != 0) {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir.file("stdout")),
            readFile(dir.file("stderr"))};
}

// Equality of two long outputs, reported as the first line that differs.
void expectSameOutput(const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const size_t line = size_t(std::count(expected.begin(), expected.begin() + at, '\n')) + 1;
    const size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    ADD_FAILURE() << "output differs on line " << line << " (of sizes " << expected.size() << " and "
                  << actual.size() << "): expected \"" << expected.substr(from, 60)
                  << "\", got \"" << actual.substr(from, 60) << "\"";
}

// The tail of every run: the blank line, the size lines, the blank line.
std::string sizeLines(int rows, int columns) {
    return " \nField[0].size() " + std::to_string(rows) + " \nField.size() " + std::to_string(columns) + " \n \n";
}

// Five million distinct words: the load, the sort and the listing all run
// at full size, and every word's listed index must be the one the length
// sort gives it, by the reference transcription.
TEST(HugeVocabulary, FiveMillionWordsAreListedInTheSortsOrder) {
    const size_t count = 5000000;
    const std::string text = distinctWords(count, 1);
    Scratch dir;
    writeFile(dir.file("vocabulary.txt"), text);
    writeFile(dir.file("crossword.txt"), "1 1\n");

    std::vector<std::string> words;
    words.reserve(count);
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(std::move(w));
    ASSERT_EQ(words.size(), count);
    words = referenceLengthOrder(std::move(words));

    std::string expected;
    expected.reserve(text.size() + count * 9);
    for (size_t i = 0; i < words.size(); ++i) expected += words[i] + " " + std::to_string(i) + "\n";
    expected += " \n" + sizeLines(1, 1) + " \npress any key";

    const ProgramRun run = runProgram(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    expectSameOutput(expected, run.out);
}

// Every word fits every blank cell, so slot k takes the k-th word of the
// search order: the search must neither recurse once per slot nor walk
// past the used words at each slot.
TEST(OneCellSlots, AsManySlotsAsWordsFillInVocabularyOrder) {
    for (const size_t count : {size_t(100000), size_t(1000000)}) {
        SCOPED_TRACE(std::to_string(count) + " slots");
        loadPuzzleFromText(oneLetterWords(count), oneCellTemplate(count));
        ASSERT_EQ(Slots.size(), count);
        SearchStats stats;
        std::vector<size_t> filling;
        ASSERT_TRUE(findFirstFilling(&stats, &filling));
        EXPECT_EQ(checkFilling(filling), "");
        size_t outOfOrder = 0;
        for (size_t k = 0; k < filling.size(); ++k) outOfOrder += filling[k] != k;
        EXPECT_EQ(outOfOrder, 0u) << "slots that did not take the next word";
    }
}

// A million slots of three cells, each crossing three others: the lattice
// is one part, so the search's model and its propagation run at full size
// on crossings, and the driver must settle slot after slot without a
// question over the whole part.  The three words that come first each fit a
// slot alone but need a second entry of themselves in a slot crossing it,
// so only a slot whose crossing cell has no other slot (where an edge cuts
// a run short) can take one.
TEST(Lattice, MillionCrossingSlotsAreFilledAndChecked) {
    const size_t count = 1000000;
    loadPuzzleFromText(latticeWords(count), latticeTemplate(count));
    ASSERT_EQ(Slots.size(), count);
    SearchStats stats;
    std::vector<size_t> filling;
    ASSERT_TRUE(findFirstFilling(&stats, &filling));
    EXPECT_EQ(checkFilling(filling), "");
    size_t others = 0;
    for (const size_t p : filling) others += Vocabulary[p].text != "abc";
    EXPECT_LE(others, 3u) << "slots that hold none of the lattice's own words";
}

// One token of 100 MB in either file: a word that fills a slot staying on
// its start cell, a number with 100 MB of leading zeros, and tokens that
// are not numbers or do not fit 32 bits, whose message shows them cut short.
TEST(HugeTokens, HundredMegabyteTokens) {
    const size_t size = 100000000;
    struct Case {
        const char* name;        // what the token is
        std::string vocabulary;  // vocabulary.txt
        std::string crossword;   // crossword.txt
        int status;              // expected exit status
        std::string out;         // expected standard output
        std::string err;         // expected standard error
    };
    const std::string word = std::string(size - 1, 'q') + "z";
    const Case cases[] = {
        {"a word filling a staying slot", word, "1 1\n0 0 100000000 x\n", 0,
         word + " 0\n \n00100000000x \n" + sizeLines(1, 1) + "z\npress any key",
         "crossword.txt:2: warning: the 1st slot (x 0, y 0, length 100000000, x) has the direction x, "
         "which is neither h nor v: every letter of the slot goes to its start cell; write h for a slot along "
         "its row or v for one down its column\n"
         "1 warning (crossword.txt:2: the 1st slot (x 0, y 0, length 100000000, x) has the direction x, "
         "which is neither h nor v: every letter of the slot goes to its start cell; write h for a slot along "
         "its row or v for one down its column)\n"},
        {"leading zeros", "ab\n", std::string(size, '0') + "2 1\n0 0 2 h\n", 0,
         "ab 0\n \n002h \n" + sizeLines(1, 2) + "ab\npress any key", ""},
        {"not a number", "ab\n", std::string(size, 'x') + " 1\n", 1, "press any key",
         "crossword.txt:1: the grid width \"xxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number\n"},
        {"too many digits", "ab\n", "2 1\n0 0 " + std::string(size, '9') + " h\n", 1, "press any key",
         "crossword.txt:2: the 1st slot (x 0, y 0): the length \"999999999999999999999999...\" is outside "
         "the range of 32-bit integers\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeFile(dir.file("vocabulary.txt"), c.vocabulary);
        writeFile(dir.file("crossword.txt"), c.crossword);
        const ProgramRun run = runProgram(dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        expectSameOutput(c.out, run.out);
    }
}

// A slot that stays on its start cell may be two billion cells long; it
// addresses one cell, so nothing of its length may be allocated.  The run
// gets 256 MB of address space, a hundred times what it needs.
TEST(HugeNumbers, StillSlotOfTwoBillionCellsAllocatesNothingOfItsLength) {
    if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
    Scratch dir;
    writeFile(dir.file("vocabulary.txt"), "ab\nc\n");
    writeFile(dir.file("crossword.txt"), "2 1\n0 0 1 h\n1 0 2000000000 x\n");
    const ProgramRun run = runProgram(dir, rlim_t(256) << 20);
    EXPECT_EQ(run.err, "crossword.txt:3: warning: the 2nd slot (x 1, y 0, length 2000000000, x) has the "
                       "direction x, which is neither h nor v: every letter of the slot goes to its start "
                       "cell; write h for a slot along its row or v for one down its column\n"
                       "note: vocabulary.txt has no word of length 2000000000 for the 2nd slot (x 1, y 0, "
                       "length 2000000000, x)\n"
                       "1 warning (crossword.txt:3: the 2nd slot (x 1, y 0, length 2000000000, x) has the "
                       "direction x, which is neither h nor v: every letter of the slot goes to its start "
                       "cell; write h for a slot along its row or v for one down its column)\n");
    EXPECT_EQ(run.status, 0);
    expectSameOutput("c 0\nab 1\n \n001h \n102000000000x \n" + sizeLines(1, 2) + "not solushion\npress any key",
                     run.out);
}

// Running out of memory while loading ends like a bad file, naming the file
// being loaded: 20 million two-byte words, whose records need far more than
// their 40 MB of text, and a grid of 2^28 cells (2 GiB), each under 256 MB
// of address space.
TEST(OutOfMemory, LoadingNamesTheFile) {
    if (UnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
    struct Case {
        const char* name;        // what runs out
        std::string vocabulary;  // vocabulary.txt
        std::string crossword;   // crossword.txt
        std::string err;         // expected standard error
    };
    std::string words;
    for (size_t i = 0; i < 20000000; ++i) words += "a\n";
    const Case cases[] = {
        {"the words", words, "1 1\n", "vocabulary.txt: out of memory while loading this file\n"},
        {"the grid", "ab\n", "16384 16384\n0 0 2 h\n",
         "crossword.txt: out of memory while loading this file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeFile(dir.file("vocabulary.txt"), c.vocabulary);
        writeFile(dir.file("crossword.txt"), c.crossword);
        const ProgramRun run = runProgram(dir, rlim_t(256) << 20);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "press any key");
    }
}

}  // namespace
