// The sample host's script reader: every line is either a step, an error naming its line, or
// skipped (blank or a comment); a step's own line read again gives the same step.
#include "fuzz_check.h"

#include "host/script.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace {

size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        const size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

bool sameStep(const ScriptStep& a, const ScriptStep& b) {
    return a.verb == b.verb && a.number == b.number && a.text == b.text && a.line == b.line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Script script = parseScript(text);
    const size_t lines = lineCount(text);
    FUZZ_CHECK(script.steps.size() + script.errors.size() <= lines,
               "at most one step or error a line");

    int previous = 0;
    for (const ScriptStep& step : script.steps) {
        FUZZ_CHECK(step.lineNumber > previous && size_t(step.lineNumber) <= lines,
                   "steps keep the order of their lines");
        previous = step.lineNumber;
        FUZZ_CHECK(!step.line.empty() && step.line[0] != '#' && step.line.front() != ' ' &&
                       step.line.back() != ' ' && step.line.find('\n') == std::string::npos,
                   "a step's line is one trimmed command: '" + printable(step.line) + "'");
        const Script again = parseScript(step.line);
        FUZZ_CHECK(again.errors.empty() && again.steps.size() == 1 &&
                       sameStep(again.steps[0], step),
                   "the line '" + printable(step.line) + "' read again gives the same step");
    }
    for (const std::string& error : script.errors) {
        FUZZ_CHECK(error.compare(0, 5, "line ") == 0 && error.find(": ") != std::string::npos,
                   "an error names its line: '" + printable(error) + "'");
        const unsigned long number = std::stoul(error.substr(5));
        FUZZ_CHECK(number >= 1 && number <= lines, "an error's line number is in the script");
    }
    return 0;
}
