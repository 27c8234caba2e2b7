#include "media/source/iso_edits.h"

#include <cstring>
#include <vector>

namespace standin {
namespace {

// A movie box larger than this is not read (the tables of hours of media stay well below it).
constexpr uint64_t kMaxMovieBox = 64u << 20;
constexpr int64_t kHnsPerSecond = 10000000;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t be64(const uint8_t* p) {
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

uint32_t fourCc(const char* name) {
    return be32(reinterpret_cast<const uint8_t*>(name));
}

// A box inside [data, data + size): its type and payload.
struct Box {
    uint32_t type = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0; // of the payload
};

// The boxes one after the other; stops at the first that does not fit.
template <class Visit> void forEachBox(const uint8_t* data, size_t size, Visit visit) {
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t length = be32(data + at);
        size_t header = 8;
        if (length == 1) {
            if (size - at < 16) {
                return;
            }
            length = be64(data + at + 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header || length > size - at) {
            return;
        }
        Box box;
        box.type = be32(data + at + 4);
        box.payload = data + at + header;
        box.size = size_t(length) - header;
        visit(box);
        at += size_t(length);
    }
}

Box findBox(const Box& parent, const char* type) {
    Box found;
    forEachBox(parent.payload, parent.size, [&](const Box& box) {
        if (found.payload == nullptr && box.type == fourCc(type)) {
            found = box;
        }
    });
    return found;
}

// The time scale of an mvhd or mdhd box; 0 when it cannot be read.
uint32_t timeScale(const Box& header) {
    if (header.size < 4) {
        return 0;
    }
    const size_t at = header.payload[0] == 1 ? 20 : 12;
    return header.size >= at + 4 ? be32(header.payload + at) : 0;
}

int64_t toHns(int64_t units, uint32_t scale) {
    // Edits of up to about 29,000 years at 10 MHz stay inside 64 bits.
    return scale == 0 ? 0
                      : units / int64_t(scale) * kHnsPerSecond +
                            units % int64_t(scale) * kHnsPerSecond / int64_t(scale);
}

// The start of one track from its edit list; not found without one (or with only empty edits).
IsoStreamStart trackStart(const Box& track, uint32_t movieScale, uint32_t& handler) {
    IsoStreamStart start;
    const Box media = findBox(track, "mdia");
    const Box handlerBox = findBox(media, "hdlr");
    handler = handlerBox.size >= 12 ? be32(handlerBox.payload + 8) : 0;
    const uint32_t mediaScale = timeScale(findBox(media, "mdhd"));
    const Box list = findBox(findBox(track, "edts"), "elst");
    if (list.size < 8 || mediaScale == 0 || movieScale == 0) {
        return start;
    }
    const bool wide = list.payload[0] == 1;
    const size_t entrySize = wide ? 20 : 12;
    const uint32_t count = be32(list.payload + 4);
    int64_t delay = 0; // movie time units of empty edits
    for (uint32_t i = 0; i < count && 8 + size_t(i + 1) * entrySize <= list.size; ++i) {
        const uint8_t* e = list.payload + 8 + size_t(i) * entrySize;
        const int64_t duration = wide ? int64_t(be64(e)) : int64_t(be32(e));
        const int64_t mediaTime = wide ? int64_t(be64(e + 8)) : int64_t(int32_t(be32(e + 4)));
        if (mediaTime == -1) {
            if (duration < 0 || delay > INT64_MAX / 2 - duration) {
                return start;
            }
            delay += duration;
            continue;
        }
        if (mediaTime < 0) {
            return start;
        }
        start.found = true;
        start.originHns = toHns(mediaTime, mediaScale) - toHns(delay, movieScale);
        return start;
    }
    return start;
}

} // namespace

bool readIsoStarts(const ReadAt& read, uint64_t fileSize, IsoStarts& starts) {
    starts = IsoStarts();
    // The top-level boxes, until the movie box; a file starts with one of the usual ones.
    uint64_t at = 0;
    bool first = true;
    while (at + 8 <= fileSize) {
        uint8_t head[16];
        if (read(at, head, 8) != 8) {
            return false;
        }
        const uint32_t type = be32(head + 4);
        if (first && type != fourCc("ftyp") && type != fourCc("moov") && type != fourCc("mdat") &&
            type != fourCc("free") && type != fourCc("skip") && type != fourCc("wide")) {
            return false;
        }
        first = false;
        uint64_t length = be32(head);
        uint64_t header = 8;
        if (length == 1) {
            if (read(at + 8, head + 8, 8) != 8) {
                return false;
            }
            length = be64(head + 8);
            header = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (length < header || length > fileSize - at) {
            return false;
        }
        if (type == fourCc("moov")) {
            if (length - header > kMaxMovieBox) {
                return false;
            }
            std::vector<uint8_t> movie(size_t(length - header));
            if (read(at + header, movie.data(), movie.size()) != movie.size()) {
                return false;
            }
            Box moov;
            moov.type = type;
            moov.payload = movie.data();
            moov.size = movie.size();
            const uint32_t movieScale = timeScale(findBox(moov, "mvhd"));
            bool videoSeen = false, audioSeen = false; // the first track of each kind counts
            forEachBox(moov.payload, moov.size, [&](const Box& box) {
                if (box.type != fourCc("trak")) {
                    return;
                }
                uint32_t handler = 0;
                const IsoStreamStart start = trackStart(box, movieScale, handler);
                if (handler == fourCc("vide") && !videoSeen) {
                    videoSeen = true;
                    starts.video = start;
                } else if (handler == fourCc("soun") && !audioSeen) {
                    audioSeen = true;
                    starts.audio = start;
                }
            });
            return true;
        }
        at += length;
    }
    return false;
}

} // namespace standin
