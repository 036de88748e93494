// Writing a generated input to a file, for the tools that make inputs.
#pragma once

#include <string>

// Writes the bytes as the whole file.  Returns false when it cannot.
bool writeTextFile(const std::string& path, const std::string& text);
