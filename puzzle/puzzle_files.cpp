// The two file formats.  Both are whitespace-separated fields with no line
// structure.  vocabulary.txt is a list of words taken byte for byte;
// crossword.txt is width, height, then records of x, y, length and a
// direction byte.  A record cut off by end of file is dropped; anything
// else that does not read as the format says is refused with a message.
#include "puzzle/puzzle_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"

namespace {

const char* const VocabularyFile = "vocabulary.txt";
const char* const CrosswordFile = "crossword.txt";

bool isWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a whole file in binary mode, so no platform changes a byte.
std::string readFile(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        throw PuzzleError(std::string(name) + ": cannot be opened: " + std::strerror(errno));
    std::string content;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) throw PuzzleError(std::string(name) + ": cannot be read: " + std::strerror(error));
    return content;
}

// A byte string as it may appear inside a message: quoted, cut short, with
// unprintable bytes escaped.
std::string shown(const std::string& bytes) {
    const size_t limit = 24;
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    if (bytes.size() > limit) out += "...";
    return out + "\"";
}

std::string shownDirection(char direction) {
    const unsigned char c = static_cast<unsigned char>(direction);
    if (c >= 0x21 && c < 0x7f) return std::string(1, direction);
    return shown(std::string(1, direction));
}

// The fields of crossword.txt, read one by one from its text.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& text) : text_(text) {}

    enum class Read { Value, End };

    // Skips whitespace and reads one integer.  Returns End when only
    // whitespace is left; throws when the next field is not a 32-bit
    // decimal integer.  what names the field for the message.
    Read integer(int32_t& value, const std::string& what) {
        skipWhitespace();
        if (pos_ == text_.size()) return Read::End;
        const size_t start = pos_;
        size_t p = pos_;
        bool negative = false;
        if (text_[p] == '+' || text_[p] == '-') negative = text_[p++] == '-';
        const size_t digits = p;
        int64_t magnitude = 0;
        const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
        bool overflow = false;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
            magnitude = magnitude * 10 + (text_[p] - '0');
            if (magnitude > limit) {
                overflow = true;
                magnitude = limit;  // keeps the product in range; the field is refused anyway
            }
            ++p;
        }
        if (p == digits) fail(what + " " + token(start) + " is not a number");
        if (overflow) fail(what + " " + token(start) + " is outside the range of 32-bit integers");
        pos_ = p;
        value = static_cast<int32_t>(negative ? -magnitude : magnitude);
        return Read::Value;
    }

    // Skips whitespace and takes the next byte, whatever it is.
    Read byte(char& value) {
        skipWhitespace();
        if (pos_ == text_.size()) return Read::End;
        value = text_[pos_++];
        return Read::Value;
    }

    // Line number of the next field, counting from 1.
    int64_t nextLine() {
        skipWhitespace();
        return line_;
    }

    [[noreturn]] void fail(const std::string& message) const {
        failAt(line_, message);
    }

    [[noreturn]] static void failAt(int64_t line, const std::string& message) {
        throw PuzzleError(std::string(CrosswordFile) + ":" + std::to_string(line) + ": " + message);
    }

private:
    void skipWhitespace() {
        while (pos_ < text_.size() && isWhitespace(static_cast<unsigned char>(text_[pos_]))) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    // The whitespace-delimited token that starts at start.
    std::string token(size_t start) const {
        size_t end = start;
        while (end < text_.size() && end - start <= 32 &&
               !isWhitespace(static_cast<unsigned char>(text_[end])))
            ++end;
        return shown(text_.substr(start, end - start));
    }

    const std::string& text_;  // the whole file
    size_t pos_ = 0;           // next byte to read
    int64_t line_ = 1;         // line of the byte at pos_
};

std::string describe(int64_t number, const Slot& slot) {
    return "slot " + std::to_string(number) + " (x " + std::to_string(slot.x) + ", y " +
           std::to_string(slot.y) + ", length " + std::to_string(slot.length) + ", " +
           shownDirection(slot.direction) + ")";
}

// Refuses a slot that would address a cell outside the grid.  Only the
// direction letters 'h' and 'v' move along the run; any other letter keeps
// every position on the start cell.  Sums are taken in 64 bits.
void checkBounds(const Slot& slot, int64_t number, int64_t line) {
    if (slot.length < 0)
        TemplateReader::failAt(line, describe(number, slot) + " has a negative length");
    if (slot.length == 0) return;  // addresses no cell
    const std::string columns = " of a grid " + std::to_string(Width) + " columns wide";
    const std::string rows = " of a grid " + std::to_string(Height) + " rows high";
    if (slot.x < 0) TemplateReader::failAt(line, describe(number, slot) + " starts left" + columns);
    if (slot.y < 0) TemplateReader::failAt(line, describe(number, slot) + " starts above the top" + rows);
    if (slot.x >= Width)
        TemplateReader::failAt(line, describe(number, slot) + " starts past the right edge" + columns);
    if (slot.y >= Height)
        TemplateReader::failAt(line, describe(number, slot) + " starts below the bottom" + rows);
    const int64_t last = int64_t(slot.length) - 1;
    if (isHorizontal(slot) && slot.x + last >= Width)
        TemplateReader::failAt(line, describe(number, slot) + " runs past the right edge" + columns);
    if (isVertical(slot) && slot.y + last >= Height)
        TemplateReader::failAt(line, describe(number, slot) + " runs past the bottom" + rows);
}

void readVocabulary(const std::string& text) {
    const size_t n = text.size();
    size_t p = 0;
    while (true) {
        while (p < n && isWhitespace(static_cast<unsigned char>(text[p]))) ++p;
        if (p == n) break;
        const size_t start = p;
        while (p < n && !isWhitespace(static_cast<unsigned char>(text[p]))) ++p;
        Vocabulary.emplace_back(text.substr(start, p - start), false);
    }
}

// Empties the puzzle state and frees what it held.
void releasePuzzle() {
    Field.clear();
    std::vector<Word>().swap(Vocabulary);
    std::vector<Slot>().swap(Slots);
    Width = 0;
    Height = 0;
}

// Runs one step of loading a file.  Running out of memory there is reported
// like a bad file, naming the file, after the partial state is freed so that
// the message and the rest of the run have room.
template <typename Step>
void loading(const char* file, const Step& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        releasePuzzle();
        throw PuzzleError(std::string(file) + ": out of memory while loading this file");
    }
}

[[noreturn]] void missing(const std::string& field) {
    throw PuzzleError(std::string(CrosswordFile) + ": " + field + " is missing");
}

void readTemplate(const std::string& text, int64_t maxGridCells) {
    TemplateReader in(text);
    using Read = TemplateReader::Read;
    const int64_t widthLine = in.nextLine();
    if (in.integer(Width, "the grid width") == Read::End) missing("the grid width");
    const int64_t heightLine = in.nextLine();
    if (in.integer(Height, "the grid height") == Read::End) missing("the grid height");
    if (Width < 1)
        TemplateReader::failAt(widthLine, "the grid width " + std::to_string(Width) + " is below 1");
    if (Height < 0)
        TemplateReader::failAt(heightLine,
                               "the grid height " + std::to_string(Height) + " is negative");
    const int64_t cells = int64_t(Width) * (Height > 0 ? Height : 1);
    if (cells > maxGridCells)
        TemplateReader::failAt(heightLine, "a grid " + std::to_string(Width) + " columns wide and " +
                                               std::to_string(Height) +
                                               " rows high is larger than the limit of " +
                                               std::to_string(maxGridCells) + " cells");

    for (int64_t number = 1;; ++number) {
        const int64_t line = in.nextLine();
        const std::string name = "slot " + std::to_string(number);
        int32_t x = 0, y = 0, length = 0;
        char direction = 0;
        if (in.integer(x, name + ": x") == Read::End) break;
        if (in.integer(y, name + " (x " + std::to_string(x) + "): y") == Read::End) break;
        if (in.integer(length, name + " (x " + std::to_string(x) + ", y " + std::to_string(y) +
                                   "): the length") == Read::End)
            break;
        if (in.byte(direction) == Read::End) break;
        const Slot slot(x, y, length, direction);
        checkBounds(slot, number, line);
        Slots.push_back(slot);
    }

    Field.assign(static_cast<size_t>(Width), static_cast<size_t>(Height), Cell(Blank, 0));
}

}  // namespace

void loadPuzzleFromText(const std::string& vocabularyText, const std::string& crosswordText,
                        int64_t maxGridCells) {
    releasePuzzle();
    loading(VocabularyFile, [&] {
        readVocabulary(vocabularyText);
        sortByLength();
    });
    loading(CrosswordFile, [&] { readTemplate(crosswordText, maxGridCells); });
}

void loadPuzzle() {
    // crossword.txt is opened first, so it is the one named when neither opens.
    std::string crosswordText, vocabularyText;
    loading(CrosswordFile, [&] { crosswordText = readFile(CrosswordFile); });
    loading(VocabularyFile, [&] { vocabularyText = readFile(VocabularyFile); });
    loadPuzzleFromText(vocabularyText, crosswordText);
}
