// What the fuzz targets share: a broken rule ends the run with a line that says which, so
// libFuzzer keeps the input that broke it.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

inline void check(bool holds, const std::string& rule) {
    if (!holds) {
        fprintf(stderr, "rule broken: %s\n", rule.c_str());
        abort();
    }
}

// Bytes shown with the unprintable ones escaped, for the messages above.
inline std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}
