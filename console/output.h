// Text output on standard output.  Output goes through stdio's buffer, not
// flushed at every line end; the run flushes it at the points where a person
// must see what has been written: before the search starts, before the wait
// at the prompt, and before exit.  A write that fails (a full disk, a closed
// stream, a pipe whose reader has gone) is remembered, so that the run can
// report it instead of passing for a success.
#pragma once

#include <cstdint>
#include <string>

void writeBytes(const char* data, size_t size);
void writeText(const std::string& text);
// Decimal, no leading zeros, a minus sign when negative.
void writeNumber(int64_t value);
void writeLineEnd();
void flushOutput();

// Forgets earlier failures, for a run that starts afresh.
void startOutput();
// Flushes, then tells whether everything written since startOutput has
// reached standard output.
bool outputWritten();
// The one line that reports a failed write, naming its cause:
// "standard output: cannot be written: No space left on device".
std::string outputFailure();
