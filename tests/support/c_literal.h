// Bytes written as a C++ string literal, so that a generated puzzle that
// makes a test fail can be pasted straight into a table of fixed cases.
#pragma once

#include <string>

// The bytes between double quotes, every byte outside printable ASCII as
// an escape.  Octal escapes take at most three digits, so a digit that
// follows one is never swallowed.
std::string escaped(const std::string& bytes);
