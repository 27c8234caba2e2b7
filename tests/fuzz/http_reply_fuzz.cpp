// What a server says to the stand-ins' HTTP client (a reply head, its lengths and ranges, a
// redirect's Location) and the URLs made from entries and settings. The first 8 bytes are the
// offset asked for; the rest, split at the first zero byte, is the reply head and then a text
// used as a URL, a reference and an entry. Rules: nothing read from a head goes beyond what it
// says or beyond 1 TiB, a body starts where it was asked for unless the server ignored the
// range, and every URL made is one a request line can carry and reads back the same.
#include "fuzz_check.h"

#include "net/http_reply.h"
#include "net/url.h"
#include "net/vod_entry.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace {

bool sendableText(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || strchr("<>\"\\^`{|}", c) != nullptr) {
            return false;
        }
    }
    return true;
}

void checkUrlRoundTrip(const std::string& text, const char* what) {
    net::Url url;
    if (!net::parseUrl(text, url)) {
        return;
    }
    FUZZ_CHECK(!url.host.empty() && url.port != 0 && !url.target.empty() && url.target[0] == '/',
               std::string(what) + " '" + printable(text) + "' split into empty parts");
    net::Url again;
    FUZZ_CHECK(net::parseUrl(net::urlText(url), again) && net::urlText(again) == net::urlText(url),
               std::string(what) + " '" + printable(text) + "' does not read back");
    FUZZ_CHECK(sendableText(url.target), std::string(what) + " target is not sendable");
}

void checkHead(uint64_t asked, const std::string& text) {
    net::ReplyHead head;
    if (!net::parseReplyHead(text, head)) {
        return;
    }
    FUZZ_CHECK(head.status >= 100 && head.status <= 999, "status out of range");
    FUZZ_CHECK(!head.hasLength || head.length <= net::kMaxResourceBytes, "length beyond 1 TiB");
    if (head.hasRange && head.range.satisfied) {
        FUZZ_CHECK(head.range.first <= head.range.last, "range ends before it starts");
        FUZZ_CHECK(!head.range.totalKnown || head.range.last < head.range.total,
                   "range ends beyond the total");
    }
    const net::BodyPlan plan = net::planBody(asked, head);
    if (plan.kind == net::ReplyKind::Body) {
        FUZZ_CHECK(plan.rangeIgnored ? plan.start == 0 : plan.start == asked,
                   "body starts elsewhere than asked");
        FUZZ_CHECK(!plan.lengthKnown || plan.length <= net::kMaxResourceBytes, "body beyond 1 TiB");
        FUZZ_CHECK(!plan.lengthKnown || !plan.totalKnown || plan.start + plan.length <= plan.total,
                   "body reaches beyond the resource");
        FUZZ_CHECK(head.status == 200 || head.status == 206,
                   "a body from status " + std::to_string(head.status));
    }
    if (plan.kind == net::ReplyKind::Redirect) {
        FUZZ_CHECK(!head.location.empty(), "a redirect to nowhere");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) {
        return 0;
    }
    uint64_t asked = 0;
    memcpy(&asked, data, 8);
    asked %= net::kMaxResourceBytes + 2;
    const std::string rest(reinterpret_cast<const char*>(data + 8), size - 8);
    const size_t zero = rest.find('\0');
    const std::string head = rest.substr(0, zero);
    const std::string text = zero == std::string::npos ? head : rest.substr(zero + 1);

    checkHead(asked, head);

    net::ContentRange range;
    if (net::parseContentRange(text, range) && range.satisfied) {
        FUZZ_CHECK(range.first <= range.last && (!range.totalKnown || range.last < range.total),
                   "content range '" + printable(text) + "' inconsistent");
    }

    const std::string encoded = net::percentEncode(text);
    FUZZ_CHECK(sendableText(encoded),
               "percent-encoding of '" + printable(text) + "' left bytes a URL cannot carry");
    FUZZ_CHECK(net::percentEncode(encoded) == encoded,
               "percent-encoding of '" + printable(text) + "' is not left alone the second time");

    checkUrlRoundTrip(text, "URL");
    net::Url base;
    if (net::parseUrl("http://127.0.0.1:8080/films/new/a.mp4?x=1", base)) {
        net::Url resolved;
        if (net::resolveReference(base, text, resolved)) {
            checkUrlRoundTrip(net::urlText(resolved), "redirect");
        }
    }
    const std::string request = net::requestUrl("http://127.0.0.1:8080/app", text);
    FUZZ_CHECK(request.empty() || request.compare(0, 26, "http://127.0.0.1:8080/app/") == 0,
               "request '" + printable(text) + "' left the server: " + printable(request));
    checkUrlRoundTrip(request, "request");
    const net::EntryPlace place = net::placeOfEntry("http://127.0.0.1:8080/", text, text);
    if (place.source == net::EntrySource::Url) {
        checkUrlRoundTrip(place.where, "entry");
        FUZZ_CHECK(sendableText(place.where), "entry URL not sendable");
    }
    return 0;
}
