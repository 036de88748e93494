// Thin writers over stdio's standard output.
#include "console/output.h"

#include <cstdio>

void writeBytes(const char* data, size_t size) { std::fwrite(data, 1, size, stdout); }

void writeText(const std::string& text) { writeBytes(text.data(), text.size()); }

void writeNumber(int64_t value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    writeBytes(digits, static_cast<size_t>(n));
}

void writeLineEnd() { std::fputc('\n', stdout); }

void flushOutput() { std::fflush(stdout); }
