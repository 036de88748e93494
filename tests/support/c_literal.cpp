// Named escapes for the whitespace bytes, three-digit octal for the rest.
#include "tests/support/c_literal.h"

#include <cstdio>

// Builds the literal in one pass, escaping the quote and the backslash too, so that neither can
// end or alter it.
std::string escaped(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        // Where char is signed, byte 0xff would otherwise reach %o as -1 and print far more than
        // three digits.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += ch;
                } else {
                    // At most five bytes are used: 0xff gives \377 and the terminator.
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", c);
                    out += octal;
                }
        }
    }
    return out + "\"";
}
