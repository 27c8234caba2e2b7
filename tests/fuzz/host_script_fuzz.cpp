// The sample host's script reader: every line is either a step, an error naming its line, or
// skipped (blank or a comment); a step's own line read again gives the same step; and the whole
// script reads as a plain reader written from the commands' list (host/script.h) reads it.
#include "fuzz_check.h"

#include "host/script.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace {

// ---- A plain reading of the same text ---------------------------------------------------------

// The commands and what each takes: nothing, a whole number up to a bound, any text, a text that
// may be missing, or one of a few words.
enum class Takes { Nothing, Number, Text, MaybeText, Word };

struct Command {
    const char* name;
    ScriptVerb verb;
    Takes takes;
    unsigned long most;             // Number
    std::vector<std::string> words; // Word
};

const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        {"wait", ScriptVerb::Wait, Takes::Number, 600000, {}}, // ten minutes at most
        {"play", ScriptVerb::Play, Takes::Nothing, 0, {}},
        {"pause", ScriptVerb::Pause, Takes::Nothing, 0, {}},
        {"stop", ScriptVerb::Stop, Takes::Nothing, 0, {}},
        {"next", ScriptVerb::Next, Takes::Nothing, 0, {}},
        {"previous", ScriptVerb::Previous, Takes::Nothing, 0, {}},
        {"select", ScriptVerb::Select, Takes::Number, 100000, {}},
        {"seek", ScriptVerb::Seek, Takes::Number, 4294967295UL, {}},
        {"fullscreen", ScriptVerb::FullScreen, Takes::Number, 1, {}},
        {"volume", ScriptVerb::Volume, Takes::Number, 65535, {}},
        {"mute", ScriptVerb::Mute, Takes::Number, 1, {}},
        {"snapshot", ScriptVerb::Snapshot, Takes::Text, 0, {}},
        {"screenshot", ScriptVerb::Screenshot, Takes::Text, 0, {}},
        {"menu", ScriptVerb::Menu, Takes::Nothing, 0, {}},
        {"dismiss", ScriptVerb::Dismiss, Takes::Nothing, 0, {}},
        {"key", ScriptVerb::Key, Takes::Word, 0, {"escape", "space", "insert"}},
        {"click", ScriptVerb::Click, Takes::Nothing, 0, {}},
        {"dblclick", ScriptVerb::DoubleClick, Takes::Nothing, 0, {}},
        {"open", ScriptVerb::Open, Takes::Text, 0, {}},
        {"drop", ScriptVerb::Drop, Takes::Text, 0, {}},
        {"press",
         ScriptVerb::Press,
         Takes::Word,
         0,
         {"space", "left", "right", "f", "m", "n", "p", "ctrl+o"}},
        {"cancel", ScriptVerb::Cancel, Takes::Nothing, 0, {}},
        {"dvd", ScriptVerb::Dvd, Takes::MaybeText, 0, {}},
        {"dvdmenu", ScriptVerb::DvdMenu, Takes::Word, 0, {"root", "title"}},
        {"about", ScriptVerb::About, Takes::Nothing, 0, {}},
        {"quit", ScriptVerb::Quit, Takes::Nothing, 0, {}},
    };
    return all;
}

// Spaces around a line and between a command and its argument: blanks, tabs and carriage
// returns (a script written on Windows ends its lines with CR LF).
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The digits of a whole number no larger than `most`.
bool wholeNumber(const std::string& text, unsigned long most, unsigned long& value) {
    if (text.empty()) {
        return false;
    }
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + uint64_t(c - '0');
        if (v > most) {
            return false;
        }
    }
    value = static_cast<unsigned long>(v);
    return true;
}

struct Reading {
    std::vector<ScriptStep> steps;
    std::vector<int> errorLines;
};

Reading readPlainly(const std::string& text) {
    Reading reading;
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& raw = lines[n];
        size_t first = 0, last = raw.size();
        while (first < last && blank(raw[first])) {
            ++first;
        }
        while (last > first && blank(raw[last - 1])) {
            --last;
        }
        const std::string line = raw.substr(first, last - first);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t nameEnd = 0;
        while (nameEnd < line.size() && !blank(line[nameEnd])) {
            ++nameEnd;
        }
        size_t argumentStart = nameEnd;
        while (argumentStart < line.size() && blank(line[argumentStart])) {
            ++argumentStart;
        }
        const std::string name = line.substr(0, nameEnd);
        const std::string argument = line.substr(argumentStart);
        const int lineNumber = int(n) + 1;
        const Command* command = nullptr;
        for (const Command& c : commands()) {
            if (name == c.name) {
                command = &c;
            }
        }
        ScriptStep step{ScriptVerb::Quit, 0, std::string(), line, lineNumber};
        bool understood = command != nullptr;
        if (understood) {
            step.verb = command->verb;
            switch (command->takes) {
            case Takes::Nothing:
                understood = argument.empty();
                break;
            case Takes::Number:
                understood = wholeNumber(argument, command->most, step.number);
                break;
            case Takes::Text:
                understood = !argument.empty();
                step.text = argument;
                break;
            case Takes::MaybeText:
                step.text = argument;
                break;
            case Takes::Word:
                understood = false;
                for (const std::string& word : command->words) {
                    understood = understood || argument == word;
                }
                step.text = argument;
                break;
            }
        }
        if (understood) {
            reading.steps.push_back(step);
        } else {
            reading.errorLines.push_back(lineNumber);
        }
    }
    return reading;
}

std::string describe(const ScriptStep& step) {
    return "'" + printable(step.line) + "' of line " + std::to_string(step.lineNumber) + " (verb " +
           std::to_string(int(step.verb)) + ", number " + std::to_string(step.number) + ", text '" +
           printable(step.text) + "')";
}

void checkAgainstPlainReading(const std::string& text, const Script& script) {
    const Reading plain = readPlainly(text);
    FUZZ_CHECK(script.steps.size() == plain.steps.size(),
               std::to_string(script.steps.size()) + " steps, a plain reading finds " +
                   std::to_string(plain.steps.size()) + " in '" + printable(text) + "'");
    for (size_t i = 0; i < plain.steps.size(); ++i) {
        const ScriptStep& a = script.steps[i];
        const ScriptStep& b = plain.steps[i];
        FUZZ_CHECK(a.verb == b.verb && a.number == b.number && a.text == b.text &&
                       a.line == b.line && a.lineNumber == b.lineNumber,
                   "step " + std::to_string(i) + " is " + describe(a) + ", a plain reading gives " +
                       describe(b));
    }
    FUZZ_CHECK(script.errors.size() == plain.errorLines.size(),
               std::to_string(script.errors.size()) + " errors, a plain reading finds " +
                   std::to_string(plain.errorLines.size()) + " in '" + printable(text) + "'");
    for (size_t i = 0; i < plain.errorLines.size(); ++i) {
        const std::string expected = "line " + std::to_string(plain.errorLines[i]) + ": ";
        FUZZ_CHECK(script.errors[i].compare(0, expected.size(), expected) == 0,
                   "error " + std::to_string(i) + " is '" + printable(script.errors[i]) +
                       "', a plain reading finds line " + std::to_string(plain.errorLines[i]));
    }
}

// ---- What the reader promises of itself --------------------------------------------------------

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
    checkAgainstPlainReading(text, script);
    return 0;
}
