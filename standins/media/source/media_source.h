// One media file as the player sees it: a picture for each moment, its sound as sample frames,
// its length. Two readers stand behind it, chosen when the file opens: Video for Windows
// (avi_clip.h) for what it plays, which is everything the engine played before, and Media
// Foundation's source reader (mf_clip.h) for the rest (MPEG, MP4, MJPEG, MP3, ...).
//
// A source is used by the thread that opened it only: the player's worker thread.
#pragma once

#include "media/picture/dib_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// A decoded frame: a packed DIB whose parts passed checkPackedDib.
struct Picture {
    const uint8_t* dib = nullptr;
    DibParts parts;
};

class MediaSource {
  public:
    virtual ~MediaSource() = default;

    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // The picture's size; 0 x 0 without video.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // From the first sample on: positions, seeks and the end count from there.
    virtual int64_t lengthMs() const = 0;
    // Milliseconds of one video frame (40 at 25 fps); 40 without video.
    virtual int framePeriodMs() const = 0;

    // The picture showing at ms into the clip, when it is another frame than the one handed
    // out last, or whichever it is when `again` is set; valid until the next call. False when
    // there is nothing new to show (the picture on screen stays).
    virtual bool pictureAt(int64_t ms, bool again, Picture& picture) = 0;
    // Moves to ms and returns where playback goes on from: ms, or the next point the file can
    // start from (the next group of pictures of an MPEG stream).
    virtual int64_t seek(int64_t ms) = 0;

    virtual int audioRate() const = 0;
    // Sample frames [first, first + count) counted from the start, as interleaved 16-bit
    // stereo; returns how many frames there are (fewer at the end).
    virtual int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) = 0;
};

// The file through the first reader that takes it; null when neither does.
std::unique_ptr<MediaSource> openMediaSource(const std::string& path);

} // namespace standin
