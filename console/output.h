// Text output on standard output.  Output goes through stdio's buffer, not
// flushed at every line end; the run flushes it at the points where a person
// must see what has been written: before the search starts, before the wait
// at the prompt, and before exit.
#pragma once

#include <cstdint>
#include <string>

void writeBytes(const char* data, size_t size);
void writeText(const std::string& text);
// Decimal, no leading zeros, a minus sign when negative.
void writeNumber(int64_t value);
void writeLineEnd();
void flushOutput();
