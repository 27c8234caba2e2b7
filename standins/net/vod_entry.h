// Where a playlist entry's bytes come from, as the stand-in file-access hook (Tamsic.dll)
// decides it:
// - an "http://" or "https://" entry is fetched as it stands;
// - a request ("vod/get?id=7&path=a.mp4&u=3": an entry with a '?', which no Windows file name
//   has, and no drive or share in front) goes whole to the VOD server of the settings, below
//   the server's base URL;
// - anything else is a file path and stays one.
// Without a server, every entry but a URL goes by the rule of local files: the file its
// "&path=" value names, if it has one (tamsic/request_path.h), as before there was a server.
// URLs are sent percent-encoded as UTF-8; the caller hands the entry over as UTF-8.
#pragma once

#include <string>

namespace net {

enum class EntrySource {
    Url,  // fetch `where`
    File, // open the file `where`
    AsIs, // not for the hook: the engine opens the entry as it is
};

struct EntryPlace {
    EntrySource source = EntrySource::AsIs;
    std::string where;
};

// server: the settings' base URL ("http://127.0.0.1:8080/", "127.0.0.1:8080/vod"; empty for
// none). utf8Entry: the entry in UTF-8, used for URLs; ansiEntry: the same entry as the host
// gave it, used for file names.
EntryPlace placeOfEntry(const std::string& server, const std::string& utf8Entry,
                        const std::string& ansiEntry);

// True for a request entry (see above).
bool isRequestEntry(const std::string& entry);

// The URL of a request entry on the server: the base (http:// in front when it names no
// scheme, a '/' after it) and the entry without its leading '/', percent-encoded. Empty when
// the base is no http or https URL.
std::string requestUrl(const std::string& server, const std::string& utf8Entry);

} // namespace net
