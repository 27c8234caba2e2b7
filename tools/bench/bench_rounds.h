// Figures of a benchmark's rounds. Each round times what it compares back to back, so that a
// ratio is taken within one round, as the machine was right then; the figures are shown as the
// median of the rounds and their range, "6.61 (5.99-6.95)". Plain C++: natively and under Wine.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Spread {
    double median = 0, low = 0, high = 0;
    int rounds = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.low = values.front();
    s.high = values.back();
    s.rounds = int(values.size());
    return s;
}

// "median (lowest-highest)" with `decimals` places.
inline std::string shown(const Spread& s, int decimals = 2) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.low,
                  decimals, s.high);
    return text;
}

inline std::string shown(const std::vector<double>& values, int decimals = 2) {
    return shown(spreadOf(values), decimals);
}

} // namespace bench
