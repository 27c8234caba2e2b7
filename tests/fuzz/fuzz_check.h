// What the fuzz targets share: a broken rule ends the run with a line that says which, so
// libFuzzer keeps the input that broke it.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

[[noreturn]] inline void ruleBroken(const std::string& rule) {
    fprintf(stderr, "rule broken: %s\n", rule.c_str());
    abort();
}

// Checks a rule; the message, any string expression, is only built when the rule is broken (the
// targets run millions of times).
#define FUZZ_CHECK(holds, message)                                                                 \
    do {                                                                                           \
        if (!(holds)) {                                                                            \
            ruleBroken(message);                                                                   \
        }                                                                                          \
    } while (0)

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

// Code page 936 as the plug-in's texts are read: a byte 0x81..0xFE and the byte after it, unless
// that is the end, are one character. secondBytes(text)[i] says whether byte i is the second
// byte of such a character, walking text from its start.
inline std::vector<bool> secondBytes(const std::string& text) {
    std::vector<bool> second(text.size() + 1, false);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() && text[i + 1] != '\0') {
            second[++i] = true;
        }
    }
    return second;
}

// The last c of text that is a character of its own, or npos.
inline size_t lastCharacter(const std::string& text, char c) {
    const std::vector<bool> second = secondBytes(text);
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == c && !second[i]) {
            return i;
        }
    }
    return std::string::npos;
}
