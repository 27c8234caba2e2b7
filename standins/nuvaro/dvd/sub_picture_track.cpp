#include "nuvaro/dvd/sub_picture_track.h"

#include "nuvaro/dvd/pack_filter.h"

#include <algorithm>

namespace nuvaro::dvd {
namespace {

// Units show at their time stamp, and their packets come before it: reading a second ahead of
// the picture finds them in time.
constexpr int64_t kReadAhead = kPtsPerSecond;
// After a seek, reading starts this far back, for a unit that is already showing there.
constexpr int64_t kLookBack = 5 * kPtsPerSecond;
// Packs read in one call at most (2 MB), so that turning subtitles on in the middle of a long
// title does not hold the picture up.
constexpr int kMaxPacksPerCall = 1024;

} // namespace

SubpictureTrack::SubpictureTrack(std::shared_ptr<ByteReader> title,
                                 std::vector<uint64_t> unitStarts, int stream,
                                 const uint32_t palette[16])
    : title_(std::move(title)), unitStarts_(std::move(unitStarts)),
      substream_(0x120 | (stream & 0x1F)) {
    std::copy(palette, palette + 16, palette_);
}

const SubpictureUnit* SubpictureTrack::at(int64_t pts) {
    for (int n = 0; n < kMaxPacksPerCall && readPts_ < pts + kReadAhead && readPack(); ++n) {
    }
    // Units that are over and have a later one started before pts are not needed again.
    while (units_.size() > 1 && units_[1].startPts <= pts) {
        units_.pop_front();
    }
    if (units_.empty() || units_.front().startPts > pts) {
        return nullptr;
    }
    const SubpictureUnit& unit = units_.front();
    return unit.endPts < 0 || pts < unit.endPts ? &unit : nullptr;
}

void SubpictureTrack::moveTo(int64_t pts) {
    units_.clear();
    assembler_.reset();
    readPts_ = -1;
    next_ = 0;
    // The last unit that starts early enough, by halving.
    size_t low = 0, high = unitStarts_.size();
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        const int64_t start = unitPts(middle);
        if (start >= 0 && start <= pts - kLookBack) {
            low = middle;
        } else {
            high = middle;
        }
    }
    if (!unitStarts_.empty() && unitPts(low) <= pts - kLookBack) {
        next_ = unitStarts_[low];
    }
}

int64_t SubpictureTrack::unitPts(size_t unit) {
    uint8_t pack[kSectorSize];
    int64_t pts = -1;
    if (!title_->read(unitStarts_[unit], pack, kSectorSize) || !unitStartPts(pack, pts)) {
        return -1;
    }
    return pts;
}

bool SubpictureTrack::readPack() {
    uint8_t pack[kSectorSize];
    if (next_ > title_->size() || title_->size() - next_ < kSectorSize ||
        !title_->read(next_, pack, kSectorSize)) {
        return false;
    }
    next_ += kSectorSize;
    forEachPacket(pack, [&](int id, const uint8_t* packet, size_t size, size_t payload) {
        int64_t pts = 0;
        const bool stamped = packetPts(packet, payload, pts);
        if (stamped && pts > readPts_) {
            readPts_ = pts;
        }
        if (id != substream_ || !assembler_.add(packet + payload, size - payload, stamped, pts)) {
            return;
        }
        SubpictureUnit unit;
        if (decodeSubpicture(assembler_.unit().data(), assembler_.unit().size(),
                             assembler_.unitPts(), palette_, unit)) {
            const auto later = std::upper_bound(
                units_.begin(), units_.end(), unit.startPts,
                [](int64_t start, const SubpictureUnit& u) { return start < u.startPts; });
            units_.insert(later, std::move(unit));
        }
    });
    return true;
}

bool titleStartPts(ByteReader& title, int64_t& pts) {
    uint8_t pack[kSectorSize];
    if (!title.read(0, pack, kSectorSize)) {
        return false;
    }
    if (unitStartPts(pack, pts)) {
        return true;
    }
    // No navigation pack: the earliest video time stamp of the first packs.
    bool found = false;
    for (uint64_t at = 0; at < 64 * kSectorSize && title.read(at, pack, kSectorSize);
         at += kSectorSize) {
        forEachPacket(pack, [&](int id, const uint8_t* packet, size_t, size_t payload) {
            int64_t stamp = 0;
            if (id >= 0xE0 && id <= 0xEF && packetPts(packet, payload, stamp) &&
                (!found || stamp < pts)) {
                pts = stamp;
                found = true;
            }
        });
    }
    return found;
}

} // namespace nuvaro::dvd
