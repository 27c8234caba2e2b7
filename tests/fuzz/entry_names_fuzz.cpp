// A playlist entry's display name (sent to the host with NOTIFY_OPENED), its segment label (the
// context menu's item) and the file the stand-in file-access hook opens for it, against plain
// versions written from the rules. The first byte picks
// the output buffer: even, the 260 bytes the plug-in uses; odd, that byte's value as the size
// (0 included), to hold the bounds at every size. The rest, up to a zero byte, is the entry.
#include "fuzz_check.h"

#include "playback/display_name.h"
#include "tamsic/request_path.h"
#include "video/segment_labels.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kPluginBufferSize = 260;
constexpr size_t kPathValueLimit = 259; // characters of the "&path=" value that count

// The longest run of whole characters (code page 936: a byte 0x81..0xFE and the next one, when
// there is one) that fits in `bytes`.
std::string wholeCharacters(const std::string& text, size_t bytes) {
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte >= 0x81 && byte <= 0xFE && at + 1 < text.size() ? 2 : 1;
        if (at + length > bytes) {
            break;
        }
        at += length;
    }
    return text.substr(0, at);
}

std::string cut(const std::string& text, size_t outSize) {
    return outSize == 0 ? std::string() : wholeCharacters(text, outSize - 1);
}

// After the last '/', cut at that part's last '&' (once bounded); the whole entry without '/'.
// '/' and '\' are characters of code page 936, not second bytes (lastCharacter).
std::string referenceDisplayName(const std::string& entry, size_t outSize) {
    const size_t slash = lastCharacter(entry, '/');
    if (slash == std::string::npos) {
        return cut(entry, outSize);
    }
    std::string name = cut(entry.substr(slash + 1), outSize);
    const size_t ampersand = name.rfind('&');
    if (ampersand != std::string::npos) {
        name.erase(ampersand);
    }
    return name;
}

struct Label {
    bool hasItem;
    std::string text;
};

// The value of the first "&path=" (exact case), up to the next '&'; false without one.
bool pathParameter(const std::string& entry, std::string& value) {
    const std::string key = "&path=";
    const size_t keyAt = entry.find(key);
    if (keyAt == std::string::npos) {
        return false;
    }
    value = entry.substr(keyAt + key.size());
    value = value.substr(0, value.find('&'));
    return true;
}

// "&path=" value (at most 259 characters) after its last '\' or else its last '/', empty with
// neither; without "&path=", the part after the last '\', or no item.
Label referenceSegmentLabel(const std::string& entry, size_t outSize) {
    std::string value;
    if (pathParameter(entry, value)) {
        value = wholeCharacters(value, kPathValueLimit);
        size_t separator = lastCharacter(value, '\\');
        if (separator == std::string::npos) {
            separator = lastCharacter(value, '/');
        }
        if (separator == std::string::npos) {
            return {true, std::string()};
        }
        return {true, cut(value.substr(separator + 1), outSize)};
    }
    const size_t backslash = lastCharacter(entry, '\\');
    if (backslash == std::string::npos) {
        return {false, std::string()};
    }
    return {true, cut(entry.substr(backslash + 1), outSize)};
}

// The output as the caller reads it: terminated inside the buffer.
std::string terminatedText(const char* out, size_t outSize, const char* what) {
    const void* terminator = memchr(out, '\0', outSize);
    FUZZ_CHECK(terminator != nullptr, std::string(what) + " is not terminated inside its buffer");
    return std::string(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t outSize = data[0] % 2 == 0 ? kPluginBufferSize : data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string entryText = input.substr(0, input.find('\0'));

    // Exactly sized buffers, so a read or write one byte beyond is caught.
    std::unique_ptr<char[]> entry(new char[entryText.size() + 1]);
    memcpy(entry.get(), entryText.c_str(), entryText.size() + 1);
    std::unique_ptr<char[]> out(new char[outSize == 0 ? 1 : outSize]);

    memset(out.get(), 'X', outSize);
    makeDisplayName(entry.get(), out.get(), outSize);
    if (outSize > 0) {
        const std::string name = terminatedText(out.get(), outSize, "display name");
        const std::string expected = referenceDisplayName(entryText, outSize);
        FUZZ_CHECK(name == expected, "display name of '" + printable(entryText) + "' is '" +
                                         printable(name) + "', expected '" + printable(expected) +
                                         "'");
    }

    memset(out.get(), 'X', outSize);
    const bool hasItem = segmentLabel(entry.get(), out.get(), outSize);
    const Label expected = referenceSegmentLabel(entryText, outSize);
    FUZZ_CHECK(hasItem == expected.hasItem,
               "segment item for '" + printable(entryText) + "': " + (hasItem ? "one" : "none"));
    if (outSize > 0) {
        const std::string label = terminatedText(out.get(), outSize, "segment label");
        FUZZ_CHECK(label == expected.text, "segment label of '" + printable(entryText) + "' is '" +
                                               printable(label) + "', expected '" +
                                               printable(expected.text) + "'");
    }

    // The hook opens the file the "&path=" parameter names, when it names one.
    std::string path;
    std::string value;
    const bool named = pathParameter(entryText, value) && !value.empty();
    FUZZ_CHECK(tamsic::requestPath(entryText, path) == named && (!named || path == value),
               "request path of '" + printable(entryText) + "'");
    return 0;
}
