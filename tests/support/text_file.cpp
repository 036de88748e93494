// Writes a generated input byte for byte, so that the program reads what
// the generator made.
#include "tests/support/text_file.h"

#include <cstdio>

bool writeTextFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}
