// One media file as the player sees it: its pictures as a run of decoded frames, its sound as
// sample frames, its length. Two readers stand behind it, chosen when the file opens: Video for
// Windows (avi_clip.h) for what it plays, which is everything the engine played before, and
// Media Foundation's source reader (mf_clip.h) for the rest (MPEG, MP4, MJPEG, MP3, ...).
//
// Pictures come one frame at a time, in the order they show, decoded but not yet converted:
// the player converts only the frames it will show, and drops one that comes too late before
// any work is spent on it.
//
// A source, and the frames it hands out, are used by the thread that opened it only: the
// player's worker thread. Frames are let go before their source closes.
#pragma once

#include "media/picture/video_frame.h"
#include "media/source/read_stop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class MediaSource {
  public:
    virtual ~MediaSource() = default;

    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // The picture's size; 0 x 0 without video.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // From the start of the clip on: positions, seeks and the end count from there.
    virtual int64_t lengthMs() const = 0;
    // Milliseconds of one video frame (40 at 25 fps); 40 without video.
    virtual int framePeriodMs() const = 0;

    // The next frame in showing order; null at the end of the pictures (or without video). After
    // the open the first is the clip's first frame; after a seek, the frame showing where
    // playback goes on from.
    virtual std::shared_ptr<const VideoFrame> nextFrame() = 0;
    // Moves to ms and returns where playback goes on from: ms, or the next point the file can
    // start from (the next group of pictures of an MPEG stream). -1 when the file could not
    // move: playback stays where it was.
    virtual int64_t seek(int64_t ms) = 0;

    virtual int audioRate() const = 0;
    // Sample frames [first, first + count) counted from the start, as interleaved 16-bit
    // stereo; returns how many frames there are (fewer at the end).
    virtual int readAudio(int64_t first, int count, std::vector<int16_t>& stereo) = 0;
};

// What an entry resolved to (a file, or an http or https URL) through the first reader that
// takes it; null when none does. Reads that can wait (a server's) end when stop is raised.
std::unique_ptr<MediaSource> openMediaSource(const std::string& path,
                                             const ReadStopHandle& stop = nullptr);

} // namespace standin
