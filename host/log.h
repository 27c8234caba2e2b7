// One line to standard output, flushed at once, so that scripts and tests can follow the host.
// (A GUI program has a standard output only when whoever started it gave it one.)
#pragma once

#include <string>

void hostLog(const std::string& line);
