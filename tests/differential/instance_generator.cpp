// The instance generator.  Profiles differ in where slots come from (the
// white runs of a grid with blocks, or records scattered at random) and in
// the vocabulary: a few dozen words over a tiny alphabet, so that many
// instances have no filling; a filling planted among them, so that larger
// grids are solved too; hundreds of entries over three or four letters on a
// dense grid; a planted filling among random words over eight to fourteen
// letters, where the first filling sits behind many candidates that must be
// refuted; a planted filling over 65 to 250 distinct bytes (NUL and high
// bytes among them) among near misses of its words, where a letter set
// takes more than one 64-bit word; or a grid of parts that share no cell
// but are copies of one another, with too few words for all of them now
// and then, so that the parts compete for the same entries; or up to 40
// such parts, with as many entries as slots; or open blocks joined by one
// row, which fall apart once it is decided.  Grids stay
// small and each profile has a step limit for the plain search that it
// nearly always ends within.
#include "tests/differential/instance_generator.h"

#include <algorithm>
#include <set>
#include <utility>

uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

namespace {

const std::vector<std::string> Profiles = {"runs",  "planted", "scattered", "dense", "deep",
                                           "wide", "parts",   "scarce",    "joined"};

// Bytes a word may hold besides plain lower-case letters: other cases,
// digits, signs, a control byte, bytes above 0x7f, and the NUL byte, which
// the loader takes as an ordinary byte of a word.
const std::string OddLetters = std::string("ABab09#-+.") + '\x1a' + '\x80' + '\xe9' + '\xff' + '\0';

// Direction bytes that are neither 'h' nor 'v': such a slot stays on its
// start cell.
const std::string StayingDirections = std::string("HVxX5-+.*0") + '\x01' + '\x80' + '\xff' + '\0';

template <typename T>
const T& pick(Rng& rng, const std::vector<T>& items) {
    return items[rng.below(items.size())];
}

template <typename Sequence>
void shuffle(Rng& rng, Sequence& items) {
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[rng.below(i)]);
}

// The letters of one instance, low to high of them, now and then mixed
// with bytes that are not lower-case letters.
std::string chooseAlphabet(Rng& rng, int32_t low, int32_t high) {
    std::string pool = "abcdefghijklmnopqrstuvwxyz";
    if (rng.chance(0.15)) pool = OddLetters + "cdefghijklmnopqrstuvwxyz";  // distinct bytes
    shuffle(rng, pool);
    return pool.substr(0, rng.between(low, high));
}

// The alphabet of a small instance: usually 2 to 5 letters, now and then
// around 64 distinct bytes or well past it (every byte but whitespace may
// be a letter), where a search that keeps a set of letters in one 64-bit
// word meets its edge.
std::string smallAlphabet(Rng& rng, int32_t high) {
    if (!rng.chance(0.04)) return chooseAlphabet(rng, 2, high);
    std::string pool;
    for (int b = 0; b < 256; ++b)
        if (std::string(" \t\n\v\f\r").find(static_cast<char>(b)) == std::string::npos)
            pool += static_cast<char>(b);
    shuffle(rng, pool);
    return pool.substr(0, rng.chance(0.5) ? rng.between(60, 68) : rng.between(65, 140));
}

std::string randomWord(Rng& rng, const std::string& alphabet, int32_t length) {
    std::string word;
    for (int32_t i = 0; i < length; ++i) word += alphabet[rng.below(alphabet.size())];
    return word;
}

// A grid of white cells with blocks, white[x][y].
using Cells = std::vector<std::vector<bool>>;

Cells randomBlocks(Rng& rng, int32_t width, int32_t height, double density) {
    Cells white(width, std::vector<bool>(height, true));
    for (auto& column : white)
        for (size_t y = 0; y < column.size(); ++y) column[y] = !rng.chance(density);
    return white;
}

// The maximal white runs of at least minimum cells, across first (row by
// row), then down (column by column): the usual numbering of a crossword.
std::vector<SlotRecord> whiteRuns(const Cells& white, int32_t width, int32_t height,
                                  int32_t minimum) {
    std::vector<SlotRecord> slots;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width;) {
            if (!white[x][y]) { ++x; continue; }
            int32_t end = x;
            while (end < width && white[end][y]) ++end;
            if (end - x >= minimum) slots.push_back({x, y, end - x, 'h'});
            x = end;
        }
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height;) {
            if (!white[x][y]) { ++y; continue; }
            int32_t end = y;
            while (end < height && white[x][end]) ++end;
            if (end - y >= minimum) slots.push_back({x, y, end - y, 'v'});
            y = end;
        }
    return slots;
}

// A slot of random direction and length that lies inside the grid.
SlotRecord randomSlotInside(Rng& rng, int32_t width, int32_t height, bool staying) {
    SlotRecord s{rng.between(0, width - 1), rng.between(0, height - 1), 1, 'h'};
    if (staying) {
        s.direction = StayingDirections[rng.below(StayingDirections.size())];
        s.length = rng.between(1, 5);  // no edge limits it: every cell is the start cell
    } else if (rng.chance(0.5)) {
        s.length = rng.between(1, width - s.x);
    } else {
        s.direction = 'v';
        s.length = rng.between(1, height - s.y);
    }
    return s;
}

// A cell some slot covers, so that a slot put there crosses it.
std::pair<int32_t, int32_t> coveredCell(Rng& rng, const PuzzleShape& shape) {
    for (int tries = 0; tries < 8 && !shape.slots.empty(); ++tries) {
        const SlotRecord& s = pick(rng, shape.slots);
        if (s.length == 0) continue;
        const int32_t i = s.direction == 'h' || s.direction == 'v' ? rng.between(0, s.length - 1) : 0;
        return {s.x + (s.direction == 'h' ? i : 0), s.y + (s.direction == 'v' ? i : 0)};
    }
    return {rng.between(0, shape.width - 1), rng.between(0, shape.height - 1)};
}

// Changes to the slot list that every profile may get.
void mutateSlots(Rng& rng, PuzzleShape& shape) {
    if (shape.height == 0) return;
    if (rng.chance(0.2)) {  // a few more slots, anywhere inside
        for (int32_t n = rng.between(1, 3); n > 0; --n)
            shape.slots.push_back(randomSlotInside(rng, shape.width, shape.height, false));
    }
    if (rng.chance(0.3)) {  // slots that stay on one cell, mostly on a crossed one
        for (int32_t n = rng.between(1, 3); n > 0; --n) {
            const char d = StayingDirections[rng.below(StayingDirections.size())];
            if (!shape.slots.empty() && rng.chance(0.4)) {
                shape.slots[rng.below(shape.slots.size())].direction = d;  // start inside: still valid
            } else {
                const auto cell = coveredCell(rng, shape);
                shape.slots.push_back({cell.first, cell.second, rng.between(1, 4), d});
            }
        }
    }
    if (rng.chance(0.15)) shuffle(rng, shape.slots);  // the extra ones not always last
}

// Slots ordered by the sum of their start's coordinates, so that across and
// down slots alternate and each crosses slots just filled: the order in
// which chronological backtracking prunes early, which keeps the plain
// search within its step limit on the larger grids.
void interleave(PuzzleShape& shape) {
    std::stable_sort(shape.slots.begin(), shape.slots.end(), [](const SlotRecord& a, const SlotRecord& b) {
        return int64_t(a.x) + a.y < int64_t(b.x) + b.y;
    });
}

// Slot orders and repeats, applied once the slot list is complete.
void reorderSlots(Rng& rng, PuzzleShape& shape) {
    const uint64_t order = rng.below(100);
    if (order < 50) shuffle(rng, shape.slots);
    else if (order < 60) std::reverse(shape.slots.begin(), shape.slots.end());
    else if (order < 75) interleave(shape);
    if (!shape.slots.empty() && rng.chance(0.2)) {  // the same slot listed twice
        for (int32_t n = rng.between(1, 2); n > 0; --n) {
            const SlotRecord s = pick(rng, shape.slots);
            shape.slots.insert(shape.slots.begin() + rng.below(shape.slots.size() + 1), s);
        }
    }
    if (rng.chance(0.03)) {  // a zero-length slot, accepted anywhere, never filled
        const SlotRecord s{rng.between(-3, shape.width + 3), rng.between(-3, shape.height + 3), 0,
                           rng.chance(0.5) ? 'h' : 'H'};
        shape.slots.insert(shape.slots.begin() + rng.below(shape.slots.size() + 1), s);
    }
}

// The lengths that words get: the slots' lengths, each now and then left
// without words (only where sparse is false: with hundreds of words a
// length, the plain search cannot try every combination of the slots
// before the unfillable one), and now and then lengths that no slot has.
std::vector<int32_t> wordLengths(Rng& rng, const PuzzleShape& shape, bool sparse = true) {
    std::set<int32_t> inUse;
    for (const SlotRecord& s : shape.slots)
        if (s.length > 0) inUse.insert(s.length);
    std::vector<int32_t> lengths;
    const double drop = sparse && rng.chance(0.3) ? 0.15 : 0.0;
    for (int32_t n : inUse)
        if (!rng.chance(drop)) lengths.push_back(n);
    for (int32_t n = rng.chance(0.3) ? rng.between(1, 2) : 0; n > 0; --n) lengths.push_back(rng.between(1, 9));
    if (lengths.empty()) lengths.push_back(rng.between(1, 4));
    return lengths;
}

// count random words of the given lengths; with repeats (a later word
// copies an earlier one) at the given rate, and now and then words of one
// repeated byte, the only words a staying slot on a lettered cell takes.
std::vector<std::string> randomWords(Rng& rng, size_t count, const std::vector<int32_t>& lengths,
                                     const std::string& alphabet) {
    const double repeat = pick(rng, std::vector<double>{0.0, 0.05, 0.2, 0.4});
    const double constant = rng.chance(0.3) ? 0.1 : 0.0;
    std::vector<std::string> words;
    while (words.size() < count) {
        if (!words.empty() && rng.chance(repeat)) {
            words.push_back(pick(rng, words));
        } else {
            const int32_t length = pick(rng, lengths);
            if (rng.chance(constant))
                words.push_back(std::string(length, alphabet[rng.below(alphabet.size())]));
            else
                words.push_back(randomWord(rng, alphabet, length));
        }
    }
    return words;
}

// How many words a small instance gets: mostly more than 16, so that the
// length sort reorders words of equal length; now and then none at all.
size_t smallVocabularySize(Rng& rng) {
    if (rng.chance(0.03)) return 0;
    if (rng.chance(0.25)) return rng.between(1, 16);
    return rng.between(17, rng.chance(0.5) ? 60 : 200);
}

// The words of a filling drawn on the grid of letters, letters[x][y], one
// per slot (a repeated slot gets its own copy); a slot that stays on its
// cell gets that cell's letter repeated, which fits whichever slot writes
// the cell.
std::vector<std::string> plantedWordsFrom(const PuzzleShape& shape, const std::vector<std::string>& letters) {
    std::vector<std::string> words;
    for (const SlotRecord& s : shape.slots) {
        if (s.length == 0) continue;
        std::string w;
        if (s.direction == 'h')
            for (int32_t i = 0; i < s.length; ++i) w += letters[s.x + i][s.y];
        else if (s.direction == 'v')
            w = letters[s.x].substr(s.y, s.length);
        else
            w = std::string(s.length, letters[s.x][s.y]);
        words.push_back(w);
    }
    return words;
}

// The words of a filling drawn on a grid of random letters.
std::vector<std::string> plantedWords(Rng& rng, const PuzzleShape& shape, const std::string& alphabet) {
    std::vector<std::string> letters(shape.width);  // letters[x][y]
    for (auto& column : letters) column = randomWord(rng, alphabet, shape.height);
    return plantedWordsFrom(shape, letters);
}

// Puts the planted words among the others at random places.
void hide(Rng& rng, std::vector<std::string>& words, const std::vector<std::string>& planted) {
    for (const std::string& w : planted) words.insert(words.begin() + rng.below(words.size() + 1), w);
}

void gridOfRuns(Rng& rng, PuzzleShape& shape, int32_t maxSide, int32_t minimumRun) {
    const int32_t cap = rng.chance(0.75) ? std::min(maxSide, 5) : maxSide;
    shape.width = rng.between(1, cap);
    shape.height = rng.chance(0.02) ? 0 : rng.between(1, cap);
    const double density = pick(rng, std::vector<double>{0.0, 0.1, 0.2, 0.3, 0.45});
    const Cells white = randomBlocks(rng, shape.width, shape.height, density);
    shape.slots = whiteRuns(white, shape.width, shape.height, minimumRun);
}

// Random slot records of every direction: lines across and down that
// overlap freely, and many slots that stay on one cell.
void scatteredSlots(Rng& rng, PuzzleShape& shape) {
    shape.width = rng.between(1, 6);
    shape.height = rng.between(1, 6);
    const double staying = pick(rng, std::vector<double>{0.1, 0.3, 0.6});
    for (int32_t n = rng.between(1, 8); n > 0; --n) {
        if (!shape.slots.empty() && rng.chance(0.5) && rng.chance(staying)) {
            const auto cell = coveredCell(rng, shape);
            shape.slots.push_back({cell.first, cell.second, rng.between(1, 4),
                                   StayingDirections[rng.below(StayingDirections.size())]});
        } else {
            shape.slots.push_back(randomSlotInside(rng, shape.width, shape.height, rng.chance(staying)));
        }
    }
}

// The runs of a grid with few blocks, of two cells or more; now and then a
// few slots more, some of them staying on a cell.
void denseRuns(Rng& rng, PuzzleShape& shape) {
    const double density = pick(rng, std::vector<double>{0.0, 0.0, 0.1, 0.15});
    shape.slots = whiteRuns(randomBlocks(rng, shape.width, shape.height, density), shape.width, shape.height, 2);
    if (rng.chance(0.3)) mutateSlots(rng, shape);
}

// A number as crossword.txt may write it: a plus sign, leading zeros, or a
// minus sign on zero, none of which changes its value.
std::string looseNumber(Rng& rng, int32_t value) {
    std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
    if (rng.chance(0.2)) digits = std::string(rng.between(1, 3), '0') + digits;
    if (value < 0) return "-" + digits;
    if (value == 0 && rng.chance(0.2)) return "-" + digits;
    if (rng.chance(0.2)) return "+" + digits;
    return digits;
}

std::string looseSpace(Rng& rng) {
    static const std::string Spaces = " \t\n\v\f\r";
    std::string out;
    for (int32_t n = rng.between(1, 3); n > 0; --n) out += Spaces[rng.below(Spaces.size())];
    return out;
}

// A vocabulary whose first word begins with the bytes of a byte-order mark
// would lose them (UTF-8) or be refused (UTF-16): a line feed before it
// keeps the word as it is.
std::string keepFirstWord(const std::string& vocabulary) {
    for (const char* mark : {"\xef\xbb\xbf", "\xff\xfe", "\xfe\xff"})
        if (vocabulary.compare(0, std::char_traits<char>::length(mark), mark) == 0) return "\n" + vocabulary;
    return vocabulary;
}

bool isDigitOrSign(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// The two files in a random layout: any whitespace between fields, numbers
// in loose forms, the direction letter now and then right after the length.
void writeLoosely(Rng& rng, Instance& instance) {
    const PuzzleShape& shape = instance.shape;
    std::string vocabulary = rng.chance(0.3) ? looseSpace(rng) : "";
    for (size_t i = 0; i < shape.words.size(); ++i) {
        if (i > 0) vocabulary += looseSpace(rng);
        vocabulary += shape.words[i];
    }
    if (rng.chance(0.5)) vocabulary += looseSpace(rng);
    std::string crossword = rng.chance(0.3) ? looseSpace(rng) : "";
    crossword += looseNumber(rng, shape.width) + looseSpace(rng) + looseNumber(rng, shape.height);
    for (const SlotRecord& s : shape.slots) {
        crossword += looseSpace(rng) + looseNumber(rng, s.x) + looseSpace(rng) + looseNumber(rng, s.y) +
                     looseSpace(rng) + looseNumber(rng, s.length);
        // A digit or sign right after the length would read as part of it.
        if (isDigitOrSign(s.direction) || rng.chance(0.5)) crossword += looseSpace(rng);
        crossword += s.direction;
    }
    if (rng.chance(0.5)) crossword += looseSpace(rng);
    if (rng.chance(0.1))  // a record cut off by the end of the file, which is dropped
        crossword += looseSpace(rng) + looseNumber(rng, 1) + looseSpace(rng) + looseNumber(rng, 2);
    instance.vocabularyText = keepFirstWord(vocabulary);
    instance.crosswordText = crossword;
}

// Every byte a word may hold: all but the six whitespace bytes.
std::string wordBytes() {
    std::string pool;
    for (int b = 0; b < 256; ++b)
        if (std::string(" \t\n\v\f\r").find(static_cast<char>(b)) == std::string::npos)
            pool += static_cast<char>(b);
    return pool;
}

// An alphabet past the 64 letters one 64-bit word can hold: just past it,
// about twice it, or nearly every byte there is, now and then just short of
// it; always with the NUL byte and bytes from both ends of the high half.
std::string wideAlphabet(Rng& rng) {
    const std::string must = std::string("\0", 1) + '\x80' + '\xff';
    std::string pool;
    for (const char c : wordBytes())
        if (must.find(c) == std::string::npos) pool += c;
    shuffle(rng, pool);
    const uint64_t roll = rng.below(100);
    const int32_t size = roll < 40 ? rng.between(65, 70)
                         : roll < 60 ? rng.between(120, 136)
                         : roll < 90 ? rng.between(240, 250)
                                     : rng.between(60, 64);
    std::string alphabet = must + pool.substr(0, size - must.size());
    shuffle(rng, alphabet);
    return alphabet;
}

// The lengths of the slots that can be filled.
std::vector<int32_t> slotLengths(const PuzzleShape& shape) {
    std::set<int32_t> lengths;
    for (const SlotRecord& s : shape.slots)
        if (s.length > 0) lengths.insert(s.length);
    if (lengths.empty()) lengths.insert(1);
    return std::vector<int32_t>(lengths.begin(), lengths.end());
}

// Words of the given lengths that between them hold every letter of the
// alphabet, taken in turn, so that the whole alphabet stands at the
// positions the slots read.
std::vector<std::string> coveringWords(Rng& rng, const std::string& alphabet, const std::vector<int32_t>& lengths) {
    std::vector<std::string> words;
    for (size_t at = 0; at < alphabet.size();) {
        const int32_t length = pick(rng, lengths);
        std::string w;
        for (int32_t i = 0; i < length; ++i) w += alphabet[(at + size_t(i)) % alphabet.size()];
        at += size_t(length);
        words.push_back(w);
    }
    return words;
}

// Copies of words with one or two bytes changed: candidates that fit a slot
// until a crossing slot refutes them.
std::vector<std::string> nearMisses(Rng& rng, const std::vector<std::string>& words, const std::string& alphabet,
                                    size_t count) {
    std::vector<std::string> out;
    for (size_t n = 0; n < count && !words.empty(); ++n) {
        std::string w = pick(rng, words);
        for (int32_t k = rng.between(1, 2); k > 0; --k) w[rng.below(w.size())] = alphabet[rng.below(alphabet.size())];
        out.push_back(w);
    }
    return out;
}

// The white cells of one part of a many-part grid, white[x][y].
Cells partShape(Rng& rng) {
    const uint64_t roll = rng.below(100);
    if (roll < 45) {  // an open square
        const int32_t side = rng.between(2, 3);
        return Cells(side, std::vector<bool>(side, true));
    }
    if (roll < 65) {  // a single row
        return Cells(rng.between(2, 4), std::vector<bool>(1, true));
    }
    if (roll < 80) {  // a ring: the square's border, its middle a block
        Cells ring(3, std::vector<bool>(3, true));
        ring[1][1] = false;
        return ring;
    }
    // A small grid with blocks, kept when it has a run.
    const int32_t w = rng.between(2, 4), h = rng.between(2, 4);
    Cells white = randomBlocks(rng, w, h, 0.2);
    if (whiteRuns(white, w, h, 2).empty()) white = Cells(w, std::vector<bool>(h, true));
    return white;
}

// Parts that share no cell, side by side with a column of blocks between
// two parts, or stacked with a row between; mostly copies of one shape, so
// that the parts need words of the same lengths.  Slots are listed part by
// part (each part across then down), all across then all down, or taking
// the parts in turn.  The planted letters, letters[x][y], repeat part 0's
// on each copy of its shape, or now and then are drawn afresh per part.
void manyParts(Rng& rng, PuzzleShape& shape, const std::string& alphabet, std::vector<std::string>& letters) {
    // About a dozen slots in all: on more, an instance whose parts cannot
    // all be filled takes the plain search too many combinations to refute.
    const Cells first = partShape(rng);
    const int32_t perPart = std::max<int32_t>(1, int32_t(whiteRuns(first, int32_t(first.size()),
                                                                     int32_t(first[0].size()), 2).size()));
    const int32_t parts = rng.between(2, std::max<int32_t>(2, std::min<int32_t>(6, 13 / perPart)));
    const bool stacked = rng.chance(0.3);
    std::vector<Cells> shapes;
    for (int32_t k = 0; k < parts; ++k) shapes.push_back(k == 0 || rng.chance(0.8) ? first : partShape(rng));
    int32_t along = 0, across = 1;
    for (const Cells& c : shapes) {
        const int32_t w = int32_t(c.size()), h = int32_t(c[0].size());
        along += (stacked ? h : w) + 1;
        across = std::max(across, stacked ? w : h);
    }
    shape.width = stacked ? across : along - 1;
    shape.height = stacked ? along - 1 : across;
    letters.assign(shape.width, std::string(shape.height, alphabet[0]));
    const bool same = rng.chance(0.8);
    const std::vector<std::string> firstLetters = [&] {
        std::vector<std::string> l(first.size());
        for (auto& column : l) column = randomWord(rng, alphabet, int32_t(first[0].size()));
        return l;
    }();
    std::vector<std::vector<SlotRecord>> slotsOf;
    int32_t at = 0;
    for (const Cells& c : shapes) {
        const int32_t w = int32_t(c.size()), h = int32_t(c[0].size());
        const int32_t x0 = stacked ? 0 : at, y0 = stacked ? at : 0;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                letters[x0 + x][y0 + y] = same && c == first ? firstLetters[x][y] : alphabet[rng.below(alphabet.size())];
        slotsOf.push_back(whiteRuns(c, w, h, 2));  // across, then down
        for (SlotRecord& s : slotsOf.back()) {
            s.x += x0;
            s.y += y0;
        }
        at += (stacked ? h : w) + 1;
    }
    const uint64_t order = rng.below(3);
    if (order == 2) {  // the parts in turn, one slot each
        for (size_t i = 0, left = 1; left > 0; ++i) {
            left = 0;
            for (const auto& part : slotsOf)
                if (i < part.size()) {
                    shape.slots.push_back(part[i]);
                    ++left;
                }
        }
    } else {
        for (const auto& part : slotsOf) shape.slots.insert(shape.slots.end(), part.begin(), part.end());
        if (order == 1)
            std::stable_sort(shape.slots.begin(), shape.slots.end(), [](const SlotRecord& a, const SlotRecord& b) {
                return a.direction == 'h' && b.direction != 'h';
            });
    }
}

// Up to 40 small parts side by side, a column of blocks between two: a
// row of 2 to 4 cells, an L of two crossing slots, or an open 2 x 2 or
// 2 x 3 block; their letters drawn over the alphabet, so that parts share
// words.  The vocabulary holds exactly the planted words, one entry per
// slot, so that every entry is needed; now and then one of them is
// replaced, which most often leaves no filling.  Slots are listed part by
// part, or across first.
void scarceParts(Rng& rng, PuzzleShape& shape, const std::string& alphabet) {
    const int32_t parts = rng.between(2, 40);
    std::vector<Cells> shapes;
    int32_t width = -1;
    for (int32_t k = 0; k < parts; ++k) {
        const uint64_t roll = rng.below(4);
        Cells c;
        if (roll == 0) {
            c = Cells(rng.between(2, 4), std::vector<bool>(1, true));
        } else if (roll == 1) {  // an L: the top row and the left column
            c = Cells(2, std::vector<bool>(2, true));
            c[1][1] = false;
        } else {
            c = Cells(2, std::vector<bool>(roll == 2 ? 2 : 3, true));
        }
        width += int32_t(c.size()) + 1;
        shapes.push_back(c);
    }
    shape.width = width;
    shape.height = 3;
    std::vector<std::string> letters(width, std::string(3, alphabet[0]));
    int32_t at = 0;
    for (const Cells& c : shapes) {
        const int32_t w = int32_t(c.size()), h = int32_t(c[0].size());
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) letters[at + x][y] = alphabet[rng.below(alphabet.size())];
        for (SlotRecord s : whiteRuns(c, w, h, 2)) {
            s.x += at;
            shape.slots.push_back(s);
        }
        at += w + 1;
    }
    if (rng.chance(0.3))
        std::stable_sort(shape.slots.begin(), shape.slots.end(), [](const SlotRecord& a, const SlotRecord& b) {
            return a.direction == 'h' && b.direction != 'h';
        });
    shape.words = plantedWordsFrom(shape, letters);
    if (!shape.words.empty() && rng.chance(0.4)) {
        std::string& w = shape.words[rng.below(shape.words.size())];
        w = randomWord(rng, alphabet, int32_t(w.size()));
    }
    shuffle(rng, shape.words);
}

// Two to four open blocks side by side, a column of blocks between two but
// for one row that runs through all of them: once a search has decided the
// slots of that row, the blocks share no open cell, so they fall apart into
// regions deep in the search.
void joinedBlocks(Rng& rng, PuzzleShape& shape) {
    const int32_t blocks = rng.between(2, 4), height = rng.between(2, 3);
    std::vector<int32_t> widths;
    int32_t width = -1;
    for (int32_t k = 0; k < blocks; ++k) {
        widths.push_back(rng.between(2, 3));
        width += widths.back() + 1;
    }
    const int32_t joint = int32_t(rng.below(uint64_t(height)));
    Cells white(width, std::vector<bool>(height, false));
    int32_t at = 0;
    for (const int32_t w : widths) {
        for (int32_t x = at; x < at + w; ++x)
            for (int32_t y = 0; y < height; ++y) white[x][y] = true;
        if (at + w < width) white[at + w][joint] = true;
        at += w + 1;
    }
    shape.width = width;
    shape.height = height;
    shape.slots = whiteRuns(white, width, height, 2);
}

// The words of a many-part grid, from its planted letters: every part's
// words, now and then a few left out; or each planted text once, so that
// copies of one part compete for its words; or either with a second
// planted filling; and a few words more.
std::vector<std::string> partWords(Rng& rng, const PuzzleShape& shape, const std::string& alphabet,
                                   const std::vector<std::string>& letters) {
    std::vector<std::string> words = plantedWordsFrom(shape, letters);
    if (rng.chance(0.5)) {
        std::set<std::string> seen;
        std::vector<std::string> once;
        for (const std::string& w : words)
            if (seen.insert(w).second) once.push_back(w);
        words = once;
    } else if (rng.chance(0.3)) {
        for (size_t n = std::min<size_t>(words.size(), size_t(rng.between(1, 2))); n > 0; --n)
            words.erase(words.begin() + long(rng.below(words.size())));
    }
    if (rng.chance(0.3)) {
        const std::vector<std::string> more = plantedWords(rng, shape, alphabet);
        words.insert(words.end(), more.begin(), more.end());
    }
    const std::vector<std::string> extra =
        randomWords(rng, size_t(rng.between(0, 12)), wordLengths(rng, shape), alphabet);
    words.insert(words.end(), extra.begin(), extra.end());
    if (alphabet.size() > 64) {
        const std::vector<std::string> covering = coveringWords(rng, alphabet, slotLengths(shape));
        words.insert(words.end(), covering.begin(), covering.end());
    }
    shuffle(rng, words);
    return words;
}

}  // namespace

const std::vector<std::string>& profileNames() { return Profiles; }

std::string plainVocabularyText(const PuzzleShape& shape) {
    std::string out;
    for (const std::string& w : shape.words) out += w + "\n";
    return keepFirstWord(out);
}

std::string plainCrosswordText(const PuzzleShape& shape) {
    std::string out = std::to_string(shape.width) + " " + std::to_string(shape.height) + "\n";
    for (const SlotRecord& s : shape.slots) {
        out += std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(s.length) + " ";
        out += s.direction;
        out += "\n";
    }
    return out;
}

Instance generateInstance(uint64_t seed) {
    Rng rng(seed);
    Instance instance;
    instance.seed = seed;
    const uint64_t roll = rng.below(100);
    PuzzleShape& shape = instance.shape;
    if (roll < 30) {
        instance.profile = "runs";
        gridOfRuns(rng, shape, 8, rng.chance(0.3) ? 1 : 2);
        mutateSlots(rng, shape);
        reorderSlots(rng, shape);
        const std::string alphabet = smallAlphabet(rng, 5);
        shape.words = randomWords(rng, smallVocabularySize(rng), wordLengths(rng, shape), alphabet);
        instance.stepLimit = 50000;
    } else if (roll < 34) {
        // Blocks joined by one row, a filling planted among words over a
        // few letters: the regions split off deep in the search.
        instance.profile = "joined";
        joinedBlocks(rng, shape);
        if (rng.chance(0.3)) reorderSlots(rng, shape);
        // Words enough that no length runs short of entries: where the
        // blocks compete for a few, the search keeps its order.
        const std::string alphabet = smallAlphabet(rng, 4);
        shape.words = randomWords(rng, size_t(rng.between(60, 300)), wordLengths(rng, shape, false), alphabet);
        if (rng.chance(0.6)) hide(rng, shape.words, plantedWords(rng, shape, alphabet));
        instance.stepLimit = 50000;
    } else if (roll < 50) {
        instance.profile = "planted";
        gridOfRuns(rng, shape, 8, rng.chance(0.2) ? 1 : 2);
        mutateSlots(rng, shape);
        reorderSlots(rng, shape);
        const std::string alphabet = smallAlphabet(rng, 5);
        shape.words = randomWords(rng, smallVocabularySize(rng), wordLengths(rng, shape), alphabet);
        hide(rng, shape.words, plantedWords(rng, shape, alphabet));
        instance.stepLimit = 50000;
    } else if (roll < 68) {
        instance.profile = "scattered";
        scatteredSlots(rng, shape);
        reorderSlots(rng, shape);
        const std::string alphabet = smallAlphabet(rng, 4);
        shape.words = randomWords(rng, smallVocabularySize(rng), wordLengths(rng, shape), alphabet);
        if (rng.chance(0.3)) hide(rng, shape.words, plantedWords(rng, shape, alphabet));
        instance.stepLimit = 50000;
    } else if (roll < 78) {
        // Many entries per text: each slot has hundreds of candidates, most
        // of them repeated, over three or four letters.
        instance.profile = "dense";
        shape.width = rng.between(3, 5);
        shape.height = rng.between(3, 5);
        denseRuns(rng, shape);
        if (rng.chance(0.5)) interleave(shape);
        else reorderSlots(rng, shape);
        const std::string alphabet = chooseAlphabet(rng, 3, 4);
        shape.words = randomWords(rng, rng.between(500, 2000), wordLengths(rng, shape, false), alphabet);
        if (rng.chance(0.4)) hide(rng, shape.words, plantedWords(rng, shape, alphabet));
        instance.stepLimit = 20000;
    } else if (roll < 84) {
        // A planted filling among random words over 8 to 14 letters, near
        // the density where random fillings run out: the first filling sits
        // behind hundreds of candidates that both searches must refute.
        instance.profile = "deep";
        shape.width = 4;
        shape.height = 4;
        denseRuns(rng, shape);
        interleave(shape);
        const std::string alphabet = chooseAlphabet(rng, 8, 14);
        shape.words = randomWords(rng, rng.between(200, 800), wordLengths(rng, shape, false), alphabet);
        hide(rng, shape.words, plantedWords(rng, shape, alphabet));
        instance.stepLimit = 20000;
    } else if (roll < 92) {
        // Letters past 64 distinct bytes: a planted filling over a wide
        // alphabet among near misses of its words and words that carry
        // every letter; now and then a planted word is left out.
        instance.profile = "wide";
        gridOfRuns(rng, shape, 6, 2);
        mutateSlots(rng, shape);
        reorderSlots(rng, shape);
        const std::string alphabet = wideAlphabet(rng);
        std::vector<std::string> planted = plantedWords(rng, shape, alphabet);
        if (!planted.empty() && rng.chance(0.2)) planted.erase(planted.begin() + long(rng.below(planted.size())));
        shape.words = coveringWords(rng, alphabet, slotLengths(shape));
        const std::vector<std::string> misses = nearMisses(rng, planted, alphabet, size_t(rng.between(0, 40)));
        shape.words.insert(shape.words.end(), misses.begin(), misses.end());
        shuffle(rng, shape.words);
        hide(rng, shape.words, planted);
        instance.stepLimit = 50000;
    } else if (roll < 96) {
        // Parts that share no cell but need the same words.
        instance.profile = "parts";
        const std::string alphabet = rng.chance(0.15) ? wideAlphabet(rng) : chooseAlphabet(rng, 2, 3);
        std::vector<std::string> letters;
        manyParts(rng, shape, alphabet, letters);
        if (rng.chance(0.2)) mutateSlots(rng, shape);
        if (rng.chance(0.3)) reorderSlots(rng, shape);
        shape.words = partWords(rng, shape, alphabet, letters);
        instance.stepLimit = 200000;
    } else {
        // Many parts, as many entries as slots.
        instance.profile = "scarce";
        scarceParts(rng, shape, chooseAlphabet(rng, 2, 4));
        instance.stepLimit = 200000;
    }
    if (rng.chance(0.25)) {
        writeLoosely(rng, instance);
    } else {
        instance.vocabularyText = plainVocabularyText(shape);
        instance.crosswordText = plainCrosswordText(shape);
    }
    return instance;
}
