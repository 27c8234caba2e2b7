#include "fault_spec.h"

#include <cstdlib>

namespace faultproxy {
namespace {

bool number(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 15 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool parseOne(const std::string& item, Faults& f) {
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    int64_t n = 0;
    if (name == "-" && value.empty()) {
        return true;
    }
    if (name == "norange" || name == "silent" || name == "redirectloop" || name == "hugeheader" ||
        name == "length63" || name == "badrange" || name == "longbody" || name == "chunked") {
        if (eq != std::string::npos) {
            return false;
        }
        (name == "norange"        ? f.noRange
         : name == "silent"       ? f.silent
         : name == "redirectloop" ? f.redirectLoop
         : name == "hugeheader"   ? f.hugeHeader
         : name == "length63"     ? f.length63
         : name == "badrange"     ? f.badRange
         : name == "longbody"     ? f.longBody
                                  : f.chunked) = true;
        return true;
    }
    if (name == "outage") {
        const size_t colon = value.find(':');
        int64_t after = 0, ms = 0;
        if (colon == std::string::npos || !number(value.substr(0, colon), after) ||
            !number(value.substr(colon + 1), ms) || after > 600000 || ms > 600000) {
            return false;
        }
        f.outageAfterMs = int(after);
        f.outageMs = int(ms);
        return true;
    }
    if (name == "stall") {
        const size_t at = value.find('@');
        int64_t ms = 0;
        if (at == std::string::npos || !number(value.substr(0, at), ms) ||
            !number(value.substr(at + 1), f.stallAt) || ms > 600000) {
            return false;
        }
        f.stallMs = int(ms);
        return true;
    }
    if (!number(value, n)) {
        return false;
    }
    if (name == "delay" && n <= 600000) {
        f.delayMs = int(n);
    } else if (name == "throttle" && n > 0) {
        f.throttle = n;
    } else if (name == "cut") {
        f.cutAt = n;
    } else if (name == "cutonce") {
        f.cutOnceAfter = n;
    } else if (name == "reset") {
        f.resetAfter = n;
    } else if (name == "status" && n >= 100 && n <= 999) {
        f.status = int(n);
    } else if (name == "redirect" && n <= 100) {
        f.redirects = int(n);
    } else if (name == "first") {
        f.first = n;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool parseFaultTarget(const std::string& target, Faults& faults, std::string& text,
                      std::string& rest) {
    static const std::string kPrefix = "/fault/";
    if (target.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    const size_t end = target.find('/', kPrefix.size());
    if (end == std::string::npos) {
        return false;
    }
    text = target.substr(kPrefix.size(), end - kPrefix.size());
    rest = target.substr(end);
    Faults f;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        if (!parseOne(text.substr(at, comma - at), f)) {
            return false;
        }
        at = comma + 1;
    }
    faults = f;
    return true;
}

} // namespace faultproxy
