// The generators behind the stress cases.  They build the whole text in
// memory: the largest, five million words, is about 55 MB.
#include "tests/stress/stress_inputs.h"

#include <random>

std::string distinctWords(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(5, 14);
    std::string out;
    out.reserve(count * 11);
    std::string word;
    for (size_t i = 0; i < count; ++i) {
        word.clear();
        size_t n = i;
        do {
            word += char('a' + n % 26);
            n /= 26;
        } while (n > 0);
        while (word.size() < 5) word += 'a';
        const size_t drawn = size_t(length(random));
        if (drawn > word.size()) word.resize(drawn, '.');
        out += word;
        out += '\n';
    }
    return out;
}

std::string oneLetterWords(size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += char('a' + i % 26);
        out += '\n';
    }
    return out;
}

std::string oneCellTemplate(size_t slots) {
    const size_t width = 1000;
    const size_t rows = slots == 0 ? 1 : (slots + width - 1) / width;
    std::string out = std::to_string(width) + " " + std::to_string(rows) + "\n";
    const char directions[] = {'h', 'v', 'x'};
    for (size_t k = 0; k < slots; ++k) {
        out += std::to_string(k % width) + " " + std::to_string(k / width) + " 1 ";
        out += directions[k % 3];
        out += '\n';
    }
    return out;
}
