// How a run ends when the answer stage runs out of memory, through the
// stage parameter of runProgram: a search that provokes std::bad_alloc on
// demand would depend on how the search spends memory, so the stage here
// throws it after printing, as a search would part-way.  Loading that runs
// out of memory is run end to end in the stress suite.  And that a run
// whose standard output has failed does not start the answer stage, which
// could search for minutes for an answer no one gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "console/output.h"
#include "console/run.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What one runProgram call left on its streams.
struct Outcome {
    int status;       // its result
    std::string out;  // standard output
    std::string err;  // standard error
};

// Calls runProgram in a scratch folder holding the two files, with standard
// input at its end and both output streams caught in files, or standard
// output sent to outPath when one is given.
Outcome runIn(const std::string& vocabulary, const std::string& crossword, void (*stage)(),
              const std::string& outPath = "") {
    char pattern[] = "/tmp/crossword-run-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    writeAll(dir + "/vocabulary.txt", vocabulary);
    writeAll(dir + "/crossword.txt", crossword);
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(dir.c_str()) != 0) return {-1, "", ""};

    std::fflush(stdout);
    std::fflush(stderr);
    const int saved[3] = {dup(0), dup(1), dup(2)};
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((outPath.empty() ? dir + "/out" : outPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    const int status = runProgram(stage);
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    close(in);
    close(out);
    close(err);
    std::clearerr(stdin);

    Outcome run{status, readAll(dir + "/out"), readAll(dir + "/err")};
    for (const char* name : {"vocabulary.txt", "crossword.txt", "out", "err"})
        std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
    if (chdir(here) != 0) ADD_FAILURE() << "cannot return to " << here;
    return run;
}

void searchRunsOutOfMemory() {
    writeText("partial");
    throw std::bad_alloc();
}

TEST(RunProgram, OutOfMemoryInTheAnswerStageEndsLikeABadInput) {
    const Outcome run = runIn("ab\n", "2 1\n0 0 2 h\n", searchRunsOutOfMemory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "out of memory while searching for a filling\n");
    // The listing and whatever the stage printed stay, then the prompt.
    EXPECT_EQ(run.out,
              "ab 0\n \n002h \n \nField[0].size() 1 \nField.size() 2 \n \npartialpress any key");
}

bool stageRan = false;  // whether recordStage was called
void recordStage() { stageRan = true; }

// In a child process: the stdio buffer that /dev/full refused goes with it
// instead of reaching the test's own output later.
TEST(RunProgram, NoAnswerStageOnceStandardOutputHasFailed) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_EXIT(
        {
            const Outcome run = runIn("ab\n", "2 1\n0 0 2 h\n", recordStage, "/dev/full");
            const bool right = run.status == 1 && !stageRan &&
                               run.err == "standard output: cannot be written: No space left on device\n";
            if (!right) std::fprintf(stderr, "status %d, stage %s, standard error: %s", run.status,
                                     stageRan ? "ran" : "did not run", run.err.c_str());
            std::_Exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
