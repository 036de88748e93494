// Thin writers over stdio's standard output, which note the first failure
// with its cause: by the time the run looks, later calls may have changed
// errno.
#include "console/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool failed = false;  // whether a write or flush of standard output has failed
int failure = 0;      // errno of the first that failed; 0 when it left none

void note(bool ok) {
    if (ok || failed) return;
    failed = true;
    failure = errno;
}

}  // namespace

void writeBytes(const char* data, size_t size) { note(std::fwrite(data, 1, size, stdout) == size); }

void writeText(const std::string& text) { writeBytes(text.data(), text.size()); }

void writeNumber(int64_t value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    writeBytes(digits, static_cast<size_t>(n));
}

void writeLineEnd() { note(std::fputc('\n', stdout) != EOF); }

void flushOutput() { note(std::fflush(stdout) == 0); }

void startOutput() {
    failed = false;
    failure = 0;
    std::clearerr(stdout);
}

bool outputWritten() {
    flushOutput();
    // The error flag also catches a failure no writer here saw.
    return !failed && std::ferror(stdout) == 0;
}

std::string outputFailure() {
    const std::string line = "standard output: cannot be written";
    return failure != 0 ? line + ": " + std::strerror(failure) : line;
}
