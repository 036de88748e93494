// Writes generated instances into folders, for timing them one by one and
// for seeding the fuzzer:
//
//   write_instances [--plain] PROFILE FIRST COUNT DIR
//
// takes the first COUNT seeds from FIRST on whose instance has the profile
// (or any profile, for "all") and writes each into DIR/SEED/ as
// vocabulary.txt and crossword.txt, and as DIR/SEED.fuzz in the fuzz
// target's layout (the vocabulary, a line "%%", the grid).  With --plain,
// the files hold the same puzzle in the plainest layout (one record or
// word a line), as the benchmark's own checks read them.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/differential/instance_generator.h"
#include "tests/support/text_file.h"

int main(int argc, char** argv) {
    const bool plain = argc == 6 && std::string(argv[1]) == "--plain";
    if (plain) {
        --argc;
        ++argv;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: write_instances [--plain] PROFILE|all FIRST COUNT DIR\n");
        return 2;
    }
    const std::string profile = argv[1];
    uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    const std::string dir = argv[4];
    mkdir(dir.c_str(), 0777);
    for (uint64_t written = 0; written < count; ++seed) {
        const Instance instance = generateInstance(seed);
        if (profile != "all" && instance.profile != profile) continue;
        const std::string base = dir + "/" + std::to_string(seed);
        mkdir(base.c_str(), 0777);
        const std::string vocabulary = plain ? plainVocabularyText(instance.shape) : instance.vocabularyText;
        const std::string crossword = plain ? plainCrosswordText(instance.shape) : instance.crosswordText;
        std::string fuzz = vocabulary;
        if (!fuzz.empty() && fuzz.back() != '\n') fuzz += '\n';
        fuzz += "%%\n" + crossword;
        if (!writeTextFile(base + "/vocabulary.txt", vocabulary) || !writeTextFile(base + "/crossword.txt", crossword) ||
            !writeTextFile(base + ".fuzz", fuzz)) {
            std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], base.c_str());
            return 1;
        }
        ++written;
    }
    return 0;
}
