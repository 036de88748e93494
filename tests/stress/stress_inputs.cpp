// The generators behind the stress cases.  They build the whole text in
// memory: the largest, five million words, is about 55 MB.
#include "tests/stress/stress_inputs.h"

#include <algorithm>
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

namespace {

constexpr size_t LatticeWidth = 1000;

bool latticeBlock(size_t x, size_t y) { return (x + y) % 4 == 3; }

// Calls f(x, y, direction) for each run of three of the lattice with the
// given number of rows, across row by row, then down column by column.
// Runs are three long between blocks; only those at an edge are shorter.
template <class F>
void latticeRuns(size_t rows, F f) {
    for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x + 3 <= LatticeWidth; ++x)
            if ((x == 0 || latticeBlock(x - 1, y)) && !latticeBlock(x, y) && !latticeBlock(x + 2, y) &&
                (x + 3 == LatticeWidth || latticeBlock(x + 3, y)))
                f(x, y, 'h');
    for (size_t x = 0; x < LatticeWidth; ++x)
        for (size_t y = 0; y + 3 <= rows; ++y)
            if ((y == 0 || latticeBlock(x, y - 1)) && !latticeBlock(x, y) && !latticeBlock(x, y + 2) &&
                (y + 3 == rows || latticeBlock(x, y + 3)))
                f(x, y, 'v');
}

// Rows enough for the slots: each row brings about half a slot per column.
size_t latticeRows(size_t slots) {
    size_t rows = 8;
    for (;;) {
        size_t n = 0;
        latticeRuns(rows, [&](size_t, size_t, char) { ++n; });
        if (n >= slots) return rows;
        rows += std::max<size_t>(4, (slots - n) / (LatticeWidth / 2) / 4 * 4);
    }
}

}  // namespace

std::string latticeTemplate(size_t slots) {
    const size_t rows = latticeRows(slots);
    std::string out = std::to_string(LatticeWidth) + " " + std::to_string(rows) + "\n";
    out.reserve(slots * 14);
    size_t n = 0;
    latticeRuns(rows, [&](size_t x, size_t y, char d) {
        if (n++ >= slots) return;
        out += std::to_string(x) + " " + std::to_string(y) + " 3 ";
        out += d;
        out += '\n';
    });
    return out;
}

std::string latticeWords(size_t slots) {
    std::string out = "cab\nabd\nbca\n";
    out.reserve(out.size() + slots * 4);
    for (size_t k = 0; k < slots; ++k) out += "abc\n";
    return out;
}
