// The word listing and the slot listing.  A slot's three numbers are
// written with nothing between them, so 10 2 5 v lists as 1025v.
#include "console/listing.h"

#include <cstring>

#include "console/output.h"
#include "puzzle/puzzle_model.h"

// Rows before columns, each framed by lines holding one blank.
void printSizes() {
    writeText(" ");
    writeLineEnd();
    writeText("Field[0].size() ");
    writeNumber(static_cast<int64_t>(Field[0].size()));
    writeText(" ");
    writeLineEnd();
    writeText("Field.size() ");
    writeNumber(static_cast<int64_t>(Field.size()));
    writeText(" ");
    writeLineEnd();
    writeText(" ");
    writeLineEnd();
}

void printListing() {
    for (size_t i = 0; i < Vocabulary.size(); ++i) {
        const std::string& text = Vocabulary[i].text;
        // A word is listed up to its first NUL byte, as a C string would be.
        writeBytes(text.data(), std::strlen(text.c_str()));
        writeText(" ");
        writeNumber(static_cast<int64_t>(i));
        writeLineEnd();
    }
    writeText(" ");
    writeLineEnd();
    for (const Slot& slot : Slots) {
        writeNumber(slot.x);
        writeNumber(slot.y);
        writeNumber(slot.length);
        writeBytes(&slot.direction, 1);
        writeText(" ");
        writeLineEnd();
    }
}
