#include "nuvaro/dvd/title_clip.h"

#include "media/source/mf_clip.h"
#include "nuvaro/dvd/pack_filter.h"
#include "nuvaro/dvd/title_stream.h"

#include <algorithm>

namespace nuvaro::dvd {
namespace {

// The titles that keep their readers: the one playing and the one the sound reads ahead into.
constexpr size_t kOpenTitles = 2;
constexpr int64_t kSeekLeadMs = 1000;

// A frame of the title's reader with the sub-picture drawn over it. It holds the reader it came
// from (let go after the frame), so that a reader closed while the player still shows its
// frames stays until they go.
class TitleFrame final : public standin::VideoFrame {
  public:
    TitleFrame(std::shared_ptr<standin::MfClip> reader,
               std::shared_ptr<const standin::VideoFrame> frame, TitleClip* clip)
        : reader_(std::move(reader)), frame_(std::move(frame)), clip_(clip) {
        start = frame_->start;
        end = frame_->end;
    }

    bool draw(const standin::FrameTarget& target) const override {
        if (!frame_->draw(target)) {
            return false;
        }
        clip_->drawSubpicture(start, target);
        return true;
    }
    bool packedDib(const standin::PictureLevels& levels, std::vector<uint8_t>& dib) const override {
        return frame_->packedDib(levels, dib);
    }

  private:
    std::shared_ptr<standin::MfClip> reader_;
    std::shared_ptr<const standin::VideoFrame> frame_;
    TitleClip* clip_; // outlives its frames
};

// Where the clip's time starts: the earlier first time stamp of the video and the audio stream
// played, as the reader counts (mf_clip.h).
int64_t clipStartPts(ByteReader& title, int audioPacketId) {
    int64_t start = -1;
    uint8_t pack[kSectorSize];
    for (uint64_t at = 0; at < 64 * kSectorSize && title.read(at, pack, kSectorSize);
         at += kSectorSize) {
        forEachPacket(pack, [&](int id, const uint8_t* packet, size_t, size_t payload) {
            int64_t pts = 0;
            const bool counted = (id >= 0xE0 && id <= 0xEF) || (id == audioPacketId && id != 0);
            if (counted && packetPts(packet, payload, pts) && (start < 0 || pts < start)) {
                start = pts;
            }
        });
    }
    return start;
}

} // namespace

void OpenTitles::use(TitleClip* clip) {
    forget(clip);
    open_.insert(open_.begin(), clip);
    while (open_.size() > kOpenTitles) {
        TitleClip* oldest = open_.back();
        open_.pop_back();
        oldest->closeReader();
    }
}

void OpenTitles::forget(TitleClip* clip) {
    open_.erase(std::remove(open_.begin(), open_.end(), clip), open_.end());
}

TitleClip::TitleClip(TitlePlayback title, std::shared_ptr<const TitleChoices> choices,
                     std::shared_ptr<OpenTitles> open)
    : title_(std::move(title)), choices_(std::move(choices)), openTitles_(std::move(open)) {}

TitleClip::~TitleClip() {
    openTitles_->forget(this);
    closeReader();
}

int TitleClip::chosenAudio() const {
    if (title_.info.audio.empty()) {
        return -1;
    }
    const int audio = choices_->audio.load();
    return audio >= 0 && size_t(audio) < title_.info.audio.size() ? audio : 0;
}

int TitleClip::chosenSubtitle() const {
    const int subtitle = choices_->subtitle.load();
    return subtitle >= 0 && size_t(subtitle) < title_.info.subpictures.size() ? subtitle : -1;
}

bool TitleClip::openReader() {
    closeReader();
    const int audio = chosenAudio();
    const PackChoice choice{true, audio >= 0 ? title_.info.audio[size_t(audio)].packetId : 0};
    TitleByteSource source(title_.bytes, choice);
    std::unique_ptr<standin::MfClip> reader(new standin::MfClip);
    if (!reader->open(source)) {
        failed_ = true;
        return false;
    }
    reader_ = std::move(reader);
    audio_ = audio;
    failed_ = false;
    startPts_ = clipStartPts(*title_.bytes, choice.audio);
    if (startPts_ < 0 && !titleStartPts(*title_.bytes, startPts_)) {
        startPts_ = 0;
    }
    openTitles_->use(this);
    return true;
}

void TitleClip::closeReader() {
    reader_.reset();
    audio_ = -1;
}

bool TitleClip::ready() {
    if (reader_ == nullptr && (failed_ || !openReader())) {
        return false;
    }
    openTitles_->use(this);
    if (chosenAudio() != audio_) {
        // Another stream to hear: the title again from where it is.
        const int64_t at = shownMs_;
        if (!openReader()) {
            return false;
        }
        seek(at);
    }
    return true;
}

void TitleClip::followSubtitleChoice() {
    const int subtitle = chosenSubtitle();
    if (subtitle == subtitle_) {
        return;
    }
    subtitle_ = subtitle;
    track_.reset();
    if (subtitle >= 0) {
        track_.reset(new SubpictureTrack(title_.bytes, title_.unitStarts,
                                         title_.info.subpictures[size_t(subtitle)].stream,
                                         title_.info.palette));
        track_->moveTo(ptsAt(shownMs_));
    }
}

int TitleClip::width() const {
    return reader_ != nullptr ? reader_->width() : title_.info.video.width;
}

int TitleClip::height() const {
    return reader_ != nullptr ? reader_->height() : title_.info.video.height;
}

std::shared_ptr<const standin::VideoFrame> TitleClip::nextFrame() {
    if (!ready()) {
        return nullptr;
    }
    std::shared_ptr<const standin::VideoFrame> frame = reader_->nextFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    shownMs_ = frame->start;
    return std::make_shared<TitleFrame>(reader_, std::move(frame), this);
}

void TitleClip::drawSubpicture(int64_t ms, const standin::FrameTarget& target) {
    followSubtitleChoice();
    const SubpictureUnit* unit = track_ != nullptr ? track_->at(ptsAt(ms)) : nullptr;
    if (unit != nullptr) {
        // On its 720-pixel frame, scaled with the picture.
        blendSubpicture(*unit, 720, title_.info.video.pal ? 576 : 480,
                        reinterpret_cast<uint8_t*>(target.pixels), target.width, target.height,
                        ptrdiff_t(target.stride) * 4, 4);
    }
}

int64_t TitleClip::seek(int64_t ms) {
    shownMs_ = ms;
    if (!ready()) {
        return -1;
    }
    // The reader lands on the next group of pictures whose packs come after the time asked for,
    // and the packs of a group come well before its pictures show (measured: 0.1 to 0.3 s on
    // dvdauthor's discs): asked for a second earlier, it lands before ms and the frames up to
    // ms are passed over.
    const int64_t landed = reader_->seek(std::max<int64_t>(ms - kSeekLeadMs, 0));
    if (landed < 0) {
        return -1;
    }
    shownMs_ = std::max(landed, ms);
    if (track_ != nullptr) {
        track_->moveTo(ptsAt(shownMs_));
    }
    return shownMs_;
}

int TitleClip::audioRate() const {
    if (reader_ != nullptr) {
        return reader_->audioRate();
    }
    const int audio = chosenAudio();
    return audio >= 0 ? title_.info.audio[size_t(audio)].attributes.sampleRate : 48000;
}

int TitleClip::readAudio(int64_t first, int count, std::vector<int16_t>& stereo) {
    stereo.clear();
    if (!hasAudio() || !ready()) {
        return 0;
    }
    return reader_->readAudio(first, count, stereo);
}

} // namespace nuvaro::dvd
