#include "net/vod_settings.h"

#include "media/library_links.h"
#include "net/http_reply.h"

namespace net {
namespace {

// A bound of the settings, held to 100 ms .. the default; the default when it is not set.
DWORD boundOf(const char* key, DWORD most) {
    uint64_t ms = 0;
    if (!parseLength(standin::vodSetting(key), ms) || ms > most) {
        return most;
    }
    return ms < 100 ? 100 : DWORD(ms);
}

} // namespace

HttpSettings settingsOfTamsic() {
    HttpSettings settings;
    settings.caFile = standin::vodSetting("ca");
    settings.connectMs = boundOf("connect_ms", HttpSettings::kMaxConnectMs);
    settings.firstBytesMs = boundOf("first_bytes_ms", HttpSettings::kMaxFirstBytesMs);
    return settings;
}

} // namespace net
