// The two file formats.  Both are whitespace-separated fields with no line
// structure.  vocabulary.txt is a list of words taken byte for byte;
// crossword.txt is width, height, then records of x, y, length and a
// direction byte.  A record cut off by end of file is dropped; anything
// else that does not read as the format says is refused with a message.
// A UTF-8 byte-order mark that an editor put at the start of either file is
// skipped; a UTF-16 file is refused, since read as bytes no word or number
// of it survives: one with a mark, and a crossword.txt without one whose
// bytes 1 and 3 are NUL or, in the other byte order, bytes 0 and 2.  A
// vocabulary.txt like that is read as bytes, with a warning.  Messages count
// slots from 1 and lines from 1, where a line ends at LF, CR LF or a lone CR.
#include "puzzle/puzzle_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"

namespace {

const char* const VocabularyFile = "vocabulary.txt";
const char* const CrosswordFile = "crossword.txt";

bool isWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The working directory, for a message about a file not found there.
std::string workingDirectory() {
    std::vector<char> path(1024);
    while (getcwd(path.data(), static_cast<int>(path.size())) == nullptr) {
        if (errno != ERANGE || path.size() > (size_t(1) << 20)) return "the working directory";
        path.resize(path.size() * 2);
    }
    return "the working directory " + std::string(path.data());
}

// Reads a whole file in binary mode, so no platform changes a byte.
std::string readFile(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        const int error = errno;
        throw PuzzleError(std::string(name) + ": cannot be opened in " + workingDirectory() + ": " +
                          std::strerror(error));
    }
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

// "1 row", "3 rows".
std::string counted(int64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The fields of crossword.txt, as messages name them.
enum class FieldKind { Width, Height, X, Y, Length, Direction };

// One field's place in the file: which field of which slot.  Names are only
// spelled out for a message, so reading a million slots builds no strings.
struct FieldId {
    FieldKind kind;  // which field
    int64_t slot;    // the slot's number, from 1; 0 for the grid's sizes
    int32_t x;       // the slot's x, for the fields after it
    int32_t y;       // the slot's y, for the fields after it
};

// The field named on its own: "the grid width", "the 2nd slot (x 1, y 2): the length".
std::string alone(const FieldId& id) {
    const std::string slot = "the " + ordinal(id.slot) + " slot";
    switch (id.kind) {
        case FieldKind::Width: return "the grid width";
        case FieldKind::Height: return "the grid height";
        case FieldKind::X: return slot + ": x";
        case FieldKind::Y: return slot + " (x " + std::to_string(id.x) + "): y";
        case FieldKind::Length:
            return slot + " (x " + std::to_string(id.x) + ", y " + std::to_string(id.y) + "): the length";
        case FieldKind::Direction: return slot + ": the direction";
    }
    return "";
}

// The field named beside another: "the grid width", "the 2nd slot's length".
std::string owned(const FieldId& id) {
    const std::string slot = "the " + ordinal(id.slot) + " slot's ";
    switch (id.kind) {
        case FieldKind::Width: return "the grid width";
        case FieldKind::Height: return "the grid height";
        case FieldKind::X: return slot + "x";
        case FieldKind::Y: return slot + "y";
        case FieldKind::Length: return slot + "length";
        case FieldKind::Direction: return slot + "direction";
    }
    return "";
}

// A field as read.
struct FieldRead {
    FieldId id;     // which field
    int32_t value;  // the number, or the direction byte
    int64_t line;   // the line it is on
    size_t start;   // its first byte
    size_t end;     // past its last byte
};

// The fields of crossword.txt, read one by one from its text.  A message
// about a field written with no whitespace after the field before it
// ("0x3", "3.0", "hello") shows the whole run of bytes and names both
// fields, since the fault is then as likely in the first of the two.
class TemplateReader {
public:
    // Reads text from start, which is past any byte-order mark.
    TemplateReader(const std::string& text, size_t start) : text_(text), begin_(start), pos_(start) {}

    enum class Read { Value, End };

    // Skips whitespace and reads one integer.  Returns End when only
    // whitespace is left; throws when the next field is not a 32-bit
    // decimal integer.
    Read integer(int32_t& value, const FieldId& id) {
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
        if (p == digits || overflow) {
            const FieldRead bad{id, 0, line_, start, p};
            const std::string text = shown(token(start));
            const char* fault = p == digits ? "is not a number" : "is outside the range of 32-bit integers";
            failAt(line_, fieldMessage(bad, text, fault, read_ ? &last_ : nullptr));
        }
        value = static_cast<int32_t>(negative ? -magnitude : magnitude);
        take({id, value, line_, start, p});
        return Read::Value;
    }

    // Skips whitespace and takes the next byte, whatever it is.
    Read byte(char& value, const FieldId& id) {
        skipWhitespace();
        if (pos_ == text_.size()) return Read::End;
        value = text_[pos_];
        take({id, static_cast<unsigned char>(value), line_, pos_, pos_ + 1});
        return Read::Value;
    }

    // Line number of the next field, counting from 1.
    int64_t nextLine() {
        skipWhitespace();
        return line_;
    }

    // The field read last.  Pre: one was read.
    const FieldRead& last() const { return last_; }

    // Whether field was written right after before, with no whitespace between.
    static bool glued(const FieldRead& field, const FieldRead* before) {
        return before != nullptr && before->end == field.start;
    }

    // Refuses a field that was read, shown by its value; before is the field
    // read just before it, if any.
    [[noreturn]] void refuse(const FieldRead& field, const FieldRead* before, const char* fault) const {
        failAt(field.line, fieldMessage(field, std::to_string(field.value), fault, before));
    }

    [[noreturn]] static void failAt(int64_t line, const std::string& message) {
        throw PuzzleError(std::string(CrosswordFile) + ":" + std::to_string(line) + ": " + message);
    }

private:
    void skipWhitespace() {
        while (pos_ < text_.size() && isWhitespace(static_cast<unsigned char>(text_[pos_]))) {
            // A CR ends a line unless an LF follows, which then ends it.
            if (text_[pos_] == '\n' ||
                (text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n')))
                ++line_;
            ++pos_;
        }
    }

    void take(const FieldRead& field) {
        last_ = field;
        read_ = true;
        pos_ = field.end;
    }

    // "the grid height -1 is negative", or for a field glued to the one
    // before it: "\"3-1\" is the grid width 3 run together with the grid
    // height -1, which is negative".
    std::string fieldMessage(const FieldRead& field, const std::string& text, const char* fault,
                             const FieldRead* before) const {
        if (!glued(field, before)) return alone(field.id) + " " + text + " " + fault;
        size_t run = before->start;
        while (run > begin_ && !isWhitespace(static_cast<unsigned char>(text_[run - 1]))) --run;
        const std::string value = before->id.kind == FieldKind::Direction
                                      ? shownDirection(static_cast<char>(before->value))
                                      : std::to_string(before->value);
        return shown(token(run)) + " is " + owned(before->id) + " " + value + " run together with " +
               owned(field.id) + " " + text + ", which " + fault;
    }

    // The run of non-whitespace bytes that starts at start, cut short for a message.
    std::string token(size_t start) const {
        size_t end = start;
        while (end < text_.size() && end - start <= 32 &&
               !isWhitespace(static_cast<unsigned char>(text_[end])))
            ++end;
        return text_.substr(start, end - start);
    }

    const std::string& text_;  // the whole file
    const size_t begin_;       // where the file's fields start, past any byte-order mark
    size_t pos_;               // next byte to read
    int64_t line_ = 1;         // line of the byte at pos_
    bool read_ = false;        // whether a field has been read
    FieldRead last_{};         // the field read last
};

}  // namespace

std::string ordinal(int64_t n) {
    const int64_t lastTwo = n % 100;
    const int64_t last = n % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

namespace {

// "(x 2, y 1, length 5, h)".
std::string slotPlace(const Slot& slot) {
    return "(x " + std::to_string(slot.x) + ", y " + std::to_string(slot.y) + ", length " +
           std::to_string(slot.length) + ", " + shownDirection(slot.direction) + ")";
}

}  // namespace

std::string describeSlot(int64_t number, const Slot& slot) {
    return "the " + ordinal(number) + " slot " + slotPlace(slot);
}

std::string describeListedSlot(int64_t number, const Slot& slot) {
    return "the " + ordinal(number) + " " + slotPlace(slot);
}

namespace {

// Refuses a slot that would address a cell outside the grid.  Only the
// direction letters 'h' and 'v' move along the run; any other letter keeps
// every position on the start cell.  Sums are taken in 64 bits.
void checkBounds(const Slot& slot, int64_t number, int64_t line) {
    if (slot.length < 0)
        TemplateReader::failAt(line, describeSlot(number, slot) + " has a negative length");
    if (slot.length == 0) return;  // addresses no cell
    const std::string columns = " of a grid " + counted(Width, "column") + " wide";
    const std::string rows = " of a grid " + counted(Height, "row") + " high";
    if (slot.x < 0) TemplateReader::failAt(line, describeSlot(number, slot) + " starts left" + columns);
    if (slot.y < 0) TemplateReader::failAt(line, describeSlot(number, slot) + " starts above the top" + rows);
    if (slot.x >= Width)
        TemplateReader::failAt(line, describeSlot(number, slot) + " starts past the right edge" + columns);
    if (slot.y >= Height)
        TemplateReader::failAt(line, describeSlot(number, slot) + " starts below the bottom" + rows);
    const int64_t last = int64_t(slot.length) - 1;
    if (isHorizontal(slot) && slot.x + last >= Width)
        TemplateReader::failAt(line, describeSlot(number, slot) + " runs past the right edge" + columns);
    if (isVertical(slot) && slot.y + last >= Height)
        TemplateReader::failAt(line, describeSlot(number, slot) + " runs past the bottom" + rows);
}

// Where a file's own bytes start: past a UTF-8 byte-order mark, with a
// warning.  A UTF-16 mark (either byte order) refuses the file.
size_t textStart(const std::string& text, const char* file, LoadWarnings* warnings) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        if (warnings != nullptr)
            warnings->add(std::string(file) +
                          ":1: warning: the file starts with a UTF-8 byte-order mark, which is skipped");
        return 3;
    }
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        throw PuzzleError(std::string(file) + ": the file is in UTF-16; save it as UTF-8 or ASCII");
    return 0;
}

// Text saved as UTF-16 without a mark: ASCII letters, digits and blanks then
// leave every second byte NUL, which no word list or template in bytes
// starts with.  The NUL bytes are the odd ones with the low byte first, the
// even ones with the high byte first; the result names them for a message,
// and is null for text that looks like neither.
const char* utf16Pattern(const std::string& text) {
    if (text.size() < 4) return nullptr;
    const bool oddNul = text[1] == '\0' && text[3] == '\0';
    const bool evenNul = text[0] == '\0' && text[2] == '\0';
    const bool oddSet = text[1] != '\0' && text[3] != '\0';
    const bool evenSet = text[0] != '\0' && text[2] != '\0';
    if (oddNul && evenSet) return "bytes 1 and 3 are NUL, 0 and 2 are not";
    if (evenNul && oddSet) return "bytes 0 and 2 are NUL, 1 and 3 are not";
    return nullptr;
}

void readVocabulary(const std::string& text, LoadWarnings* warnings) {
    const size_t n = text.size();
    size_t p = textStart(text, VocabularyFile, warnings);
    // Words may hold any byte, NUL among them, so the file is read all the same.
    const char* pattern = utf16Pattern(text);
    if (warnings != nullptr && pattern != nullptr)
        warnings->add(std::string(VocabularyFile) + ":1: warning: the file looks like UTF-16 (" + pattern +
                      "), but it is read as bytes; save it as UTF-8 or ASCII");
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

void readTemplate(const std::string& text, int64_t maxGridCells, LoadWarnings* warnings) {
    // A NUL byte is no part of a number, so such a file was refused anyway,
    // with a message about its first field.
    if (utf16Pattern(text) != nullptr)
        throw PuzzleError(std::string(CrosswordFile) +
                          ": the file is in UTF-16 without a byte-order mark; save it as UTF-8 or ASCII");
    TemplateReader in(text, textStart(text, CrosswordFile, warnings));
    using Read = TemplateReader::Read;
    if (in.integer(Width, {FieldKind::Width, 0, 0, 0}) == Read::End) missing("the grid width");
    const FieldRead width = in.last();
    if (in.integer(Height, {FieldKind::Height, 0, 0, 0}) == Read::End) missing("the grid height");
    const FieldRead height = in.last();
    if (Width < 1) in.refuse(width, nullptr, "is below 1");
    if (Height < 0) in.refuse(height, &width, "is negative");
    const int64_t cells = int64_t(Width) * (Height > 0 ? Height : 1);
    if (cells > maxGridCells) {
        const std::string grid = "a grid " + counted(Width, "column") + " wide and " +
                                 counted(Height, "row") + " high ";
        // A grid with no rows is bounded by its columns alone.
        TemplateReader::failAt(height.line, grid + (Height == 0 ? "has more columns than the limit of " +
                                                                      std::to_string(maxGridCells)
                                                                : "is larger than the limit of " +
                                                                      std::to_string(maxGridCells) +
                                                                      " cells"));
    }

    for (int64_t number = 1;; ++number) {
        const int64_t line = in.nextLine();
        int32_t x = 0, y = 0, length = 0;
        char direction = 0;
        if (in.integer(x, {FieldKind::X, number, 0, 0}) == Read::End) break;
        if (in.integer(y, {FieldKind::Y, number, x, 0}) == Read::End) break;
        const FieldRead yRead = in.last();
        if (in.integer(length, {FieldKind::Length, number, x, y}) == Read::End) break;
        const FieldRead lengthRead = in.last();
        if (in.byte(direction, {FieldKind::Direction, number, x, y}) == Read::End) break;
        // A negative length glued to the y before it ("0 0-3 h") is named with
        // both; otherwise the slot is described whole, as for its bounds.
        if (length < 0 && TemplateReader::glued(lengthRead, &yRead))
            in.refuse(lengthRead, &yRead, "is negative");
        const Slot slot(x, y, length, direction);
        checkBounds(slot, number, line);
        if (warnings != nullptr && length >= 2 && !isHorizontal(slot) && !isVertical(slot))
            warnings->add(std::string(CrosswordFile) + ":" + std::to_string(line) + ": warning: " +
                          describeSlot(number, slot) + " has the direction " + shownDirection(direction) +
                          ", which is neither h nor v: every letter of the slot goes to its start cell; "
                          "write h for a slot along its row or v for one down its column");
        Slots.push_back(slot);
    }

    Field.assign(static_cast<size_t>(Width), static_cast<size_t>(Height), Cell(Blank, 0));
}

}  // namespace

void LoadWarnings::add(std::string line) {
    if (lines.size() < Kept)
        lines.push_back(std::move(line));
    else
        ++more;
}

void loadPuzzleFromText(const std::string& vocabularyText, const std::string& crosswordText,
                        int64_t maxGridCells, LoadWarnings* warnings) {
    releasePuzzle();
    loading(VocabularyFile, [&] {
        readVocabulary(vocabularyText, warnings);
        sortByLength();
    });
    loading(CrosswordFile, [&] { readTemplate(crosswordText, maxGridCells, warnings); });
}

void loadPuzzle(LoadWarnings* warnings) {
    // crossword.txt is opened first, so it is the one named when neither opens.
    std::string crosswordText, vocabularyText;
    loading(CrosswordFile, [&] { crosswordText = readFile(CrosswordFile); });
    loading(VocabularyFile, [&] { vocabularyText = readFile(VocabularyFile); });
    loadPuzzleFromText(vocabularyText, crosswordText, MaxGridCells, warnings);
}
