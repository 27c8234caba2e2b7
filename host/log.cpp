/*
 * Prints the text up to its first zero byte, then a newline.
 */
#include "host/log.h"

#include <cstdio>

void hostLog(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
