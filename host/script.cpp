#include "host/script.h"

#include <cerrno>
#include <cstdlib>

namespace {

enum class Argument {
    None,
    Number,       // a whole number from 0 to maxNumber
    Text,         // the rest of the line, required
    OptionalText, // the rest of the line, may be empty
};

struct VerbRule {
    const char* name;
    ScriptVerb verb;
    Argument argument;
    unsigned long maxNumber;
    const char* choices; // for Text: the allowed words, space-separated, or null for any text
};

const VerbRule kVerbs[] = {
    {"wait", ScriptVerb::Wait, Argument::Number, 600000, nullptr},
    {"play", ScriptVerb::Play, Argument::None, 0, nullptr},
    {"pause", ScriptVerb::Pause, Argument::None, 0, nullptr},
    {"stop", ScriptVerb::Stop, Argument::None, 0, nullptr},
    {"next", ScriptVerb::Next, Argument::None, 0, nullptr},
    {"previous", ScriptVerb::Previous, Argument::None, 0, nullptr},
    {"select", ScriptVerb::Select, Argument::Number, 100000, nullptr},
    {"seek", ScriptVerb::Seek, Argument::Number, 4294967295UL, nullptr},
    {"fullscreen", ScriptVerb::FullScreen, Argument::Number, 1, nullptr},
    {"volume", ScriptVerb::Volume, Argument::Number, 65535, nullptr},
    {"mute", ScriptVerb::Mute, Argument::Number, 1, nullptr},
    {"snapshot", ScriptVerb::Snapshot, Argument::Text, 0, nullptr},
    {"screenshot", ScriptVerb::Screenshot, Argument::Text, 0, nullptr},
    {"menu", ScriptVerb::Menu, Argument::None, 0, nullptr},
    {"dismiss", ScriptVerb::Dismiss, Argument::None, 0, nullptr},
    {"key", ScriptVerb::Key, Argument::Text, 0, "escape space insert"},
    {"click", ScriptVerb::Click, Argument::None, 0, nullptr},
    {"dblclick", ScriptVerb::DoubleClick, Argument::None, 0, nullptr},
    {"open", ScriptVerb::Open, Argument::Text, 0, nullptr},
    {"drop", ScriptVerb::Drop, Argument::Text, 0, nullptr},
    {"press", ScriptVerb::Press, Argument::Text, 0, "space left right f m n p ctrl+o"},
    {"cancel", ScriptVerb::Cancel, Argument::None, 0, nullptr},
    {"dvd", ScriptVerb::Dvd, Argument::OptionalText, 0, nullptr},
    {"dvdmenu", ScriptVerb::DvdMenu, Argument::Text, 0, "root title"},
    {"dvdsubtitle", ScriptVerb::DvdSubtitle, Argument::Number, 31, nullptr},
    {"about", ScriptVerb::About, Argument::None, 0, nullptr},
    {"quit", ScriptVerb::Quit, Argument::None, 0, nullptr},
};

// A carriage return counts as a space wherever a line is trimmed: also before a trailing space
// or a second carriage return, where it would otherwise end up in the argument.
const char kSpaces[] = " \t\r";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

const VerbRule* findVerb(const std::string& name) {
    for (const VerbRule& rule : kVerbs) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

bool isOneOf(const std::string& word, const char* choices) {
    const std::string padded = std::string(" ") + choices + " ";
    return !word.empty() && word.find(' ') == std::string::npos &&
           padded.find(" " + word + " ") != std::string::npos;
}

bool readNumber(const std::string& text, unsigned long maxNumber, unsigned long* number) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > maxNumber) {
        return false;
    }
    *number = static_cast<unsigned long>(value);
    return true;
}

// Empty when the line was understood, else what is wrong with it.
std::string parseLine(const std::string& line, ScriptStep* step) {
    const std::size_t nameEnd = line.find_first_of(kSpaces);
    const std::string name = line.substr(0, nameEnd);
    const std::string argument =
        nameEnd == std::string::npos ? std::string() : trimmed(line.substr(nameEnd));
    const VerbRule* rule = findVerb(name);
    if (rule == nullptr) {
        return "unknown command '" + name + "'";
    }
    step->verb = rule->verb;
    step->number = 0;
    switch (rule->argument) {
    case Argument::None:
        if (!argument.empty()) {
            return name + " takes no argument";
        }
        break;
    case Argument::Number:
        if (!readNumber(argument, rule->maxNumber, &step->number)) {
            return name + " needs a whole number from 0 to " + std::to_string(rule->maxNumber);
        }
        break;
    case Argument::Text:
        if (argument.empty()) {
            return name + " needs an argument";
        }
        if (rule->choices != nullptr && !isOneOf(argument, rule->choices)) {
            return name + " takes one of: " + rule->choices;
        }
        step->text = argument;
        break;
    case Argument::OptionalText:
        step->text = argument;
        break;
    }
    return std::string();
}

} // namespace

Script parseScript(const std::string& text) {
    Script script;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++lineNumber;
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        ScriptStep step;
        const std::string problem = parseLine(line, &step);
        if (!problem.empty()) {
            script.errors.push_back("line " + std::to_string(lineNumber) + ": " + problem);
            continue;
        }
        step.line = line;
        step.lineNumber = lineNumber;
        script.steps.push_back(step);
    }
    return script;
}
