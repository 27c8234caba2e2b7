/*
 * Reduces a playlist entry to the text after its last separator, searching just the path value
 * when there is one.
 */
#include "video/segment_labels.h"

#include "playback/display_name.h"
#include "playlist/cp936.h"

#include <string.h>

namespace {

constexpr char kPathKey[] = "&path=";
constexpr size_t kValueCapacity = 260; // the value keeps at most 259 characters

} // namespace

bool segmentLabel(const char* entry, char* out, size_t outSize) {
    copyBounded(out, outSize, "");
    if (entry == nullptr) {
        return false;
    }

    const char* key = strstr(entry, kPathKey);
    if (key != nullptr) {
        const char* value = key + sizeof kPathKey - 1;
        const size_t valueLength = strcspn(value, "&");
        char bounded[kValueCapacity] = {};
        if (valueLength > kValueCapacity - 1) {
            copyBounded(bounded, sizeof bounded, value); // cut between characters
        } else {
            // No null ends the value at an '&', so exactly valueLength bytes are copied; the
            // zeroed array terminates even 259 of them.
            memcpy(bounded, value, valueLength);
        }
        // The separators are looked for in the cut value, so one beyond 259 characters is lost.
        const char* separator = findLastCharacter(bounded, '\\');
        // A backslash wins even when a slash follows it: a\b/c gives b/c.
        if (separator == nullptr) {
            separator = findLastCharacter(bounded, '/');
        }
        if (separator != nullptr) {
            copyBounded(out, outSize, separator + 1);
        }
        return true;
    }

    // A slash alone does not count here: a/b gets no item, while &path=a/b gives b.
    const char* backslash = findLastCharacter(entry, '\\');
    if (backslash == nullptr) {
        return false;
    }
    copyBounded(out, outSize, backslash + 1);
    return true;
}
