// The player shared by the engine (Brastel) and the DVD navigator (Nuvaro): plays one or more
// media files back to back as one stretch of time into a window, on a worker thread that
// decodes and a presenter thread that draws.
//
// Threading: every public operation may be called from any thread (in practice the host's
// window thread). The worker owns the media sources (media_source.h) and the waveOut device, so
// those are used by one thread only; open, close and seek hand their work to the worker and
// wait for it. It converts a few frames ahead of the clock; the presenter, which the worker
// starts and ends, draws each at its time. Shared state sits behind one lock that no operation
// holds while it waits.
//
// Time: while sound plays on a device paced like real hardware, the position is what the
// device has played (sound_clock.h); otherwise (no sound, another rate, no device, a null device
// that plays too fast) the worker's own clock (QueryPerformanceCounter). A seek moves it to
// where the source says playback goes on from. Frames are shown when the position reaches
// them, and sound is written about 200 ms ahead of it.
//
// Faults: a fault or an exception while a file is read (in a decoder, say) is caught on the
// worker. During an open the open fails; during playback the file ends where it is, as if it
// had reached its end, and the objects it was using are given up rather than released.
//
// Lifetime: the worker holds a reference to the player. release() asks it to quit and waits a
// while; if the worker is still busy (a release made under the loader lock cannot wait for a
// thread to end) the worker frees the player itself when it finishes.
//
// Drawing: each new frame, each change the viewer would see (seek, levels, overlays) and,
// while nothing moves, every 200 ms, so a window that was painted over gets its picture back
// without anybody forwarding WM_PAINT.
#pragma once

#include "media/picture/frame_painter.h"
#include "media/picture/picture_levels.h"
#include "media/player/play_clock.h"
#include "media/player/sound_clock.h"
#include "media/player/timeline.h"
#include "media/source/read_stop.h"
#include "media/win_sync.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class MediaSource;
class VideoFrame;
class WaveOutput;

// Called on the worker thread without any lock held; a handler must not call the player back
// (post a window message instead).
class PlayerEvents {
  public:
    // The clip at the position changed; also once for the first clip after each open.
    virtual void onClipShown(int clip) = 0;
    // The position reached the end while playing; the last frame is on screen.
    virtual void onEnded() = 0;

  protected:
    ~PlayerEvents() = default;
};

// Where the sound's channel mode comes from (modes of pcm_channels.h).
using ChannelModeSource = int (*)();

// Opens one clip, on the player's worker thread (the thread that uses it); null when it cannot.
// A file is opened by its path; other clips (a disc's titles) by openers of their own.
using ClipOpener = std::function<std::unique_ptr<MediaSource>()>;

class MediaPlayer {
  public:
    // Null when out of memory. The events, if any, are called until release().
    static MediaPlayer* create(ChannelModeSource channelMode, PlayerEvents* events = nullptr);
    // Stops the events and gives up the caller's hold on the player.
    void release();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Opens the files as one timeline, paused at 0, drawing into window. Closes what was open
    // first. False when any file cannot be played; nothing is open then.
    bool open(HWND window, const std::vector<std::string>& paths);
    // The same with the clips the openers give.
    bool open(HWND window, std::vector<ClipOpener> clips);
    // True when something was open.
    bool close();
    bool isOpen();

    // Starts or resumes; from the end it starts again at 0. False when nothing is open.
    bool play();
    bool pause();
    bool isPlaying();
    // Goes to ms or, where the file cannot start there, to the next point it can.
    void seek(int64_t ms);
    int64_t position();
    int64_t length();
    Timeline timeline();
    int framePeriodMs();
    // Size of the first clip's picture; 0 x 0 without video.
    void pictureSize(int32_t& width, int32_t& height);
    bool hasVideo();
    // True once playback reached the end and the last frame is shown, until the next seek or play.
    bool atEnd();
    // 100 while the open's reads have their bytes, 0 while they wait for them (a stall: the
    // position holds and the window says so); 0 with nothing open.
    int bufferedPercent();

    // Settings that outlive each file.
    void setRate(int percent);
    void setVolume(int left, int right);
    void setLevels(const PictureLevels& levels);
    PictureLevels levels();
    void setTimeOverlay(bool on);
    // One caption per clip (empty: none); cleared by each open.
    void setCaptions(const std::vector<std::string>& captions);
    void setNotice(const std::string& text, int durationMs);
    void showScreen(const TextScreen& screen);
    void hideScreen();
    void setWindow(HWND window);

    // A packed DIB of the picture on screen; false when there is none.
    bool snapshot(std::vector<uint8_t>& dib);
    // New pictures drawn since the last open.
    int64_t framesDrawn();
    // Frames that came too late to be shown since the last open, dropped unconverted.
    int64_t framesDropped();
    // True while the sound device's count is the clock (it plays like real hardware).
    bool soundIsClock();
    // Sample frames handed to the sound device since the last open (0 without a device).
    int64_t soundFramesWritten();

  private:
    enum class Request { None, Open, Close, Seek, Snapshot, Quit };

    MediaPlayer(ChannelModeSource channelMode, PlayerEvents* events);
    ~MediaPlayer();
    void dropReference();

    struct View; // what one tick shows, copied out of the shared state
    // A frame the worker converted ahead, for the presenter to draw at its time.
    struct Prepared {
        std::shared_ptr<const VideoFrame> frame; // null: black (a clip without pictures)
        int64_t start = 0;                       // on the timeline
        std::vector<uint32_t> pixels;            // the window's size then; none while hidden
        int width = 0;
        int height = 0;
    };

    static unsigned __stdcall threadMain(void* self);
    static unsigned __stdcall presenterMain(void* self);
    void run();
    void present();
    DWORD presentOnce();
    void readView(View& view); // call with lock_ held
    bool request(Request what);
    void serveRequest();
    bool openClips(HWND window, std::vector<ClipOpener> clips, ReadStopHandle stop);
    bool openOnWorker(const std::vector<ClipOpener>& clips);
    bool seekOnWorker(int64_t ms);
    void closeOnWorker();
    void abandonMedia();
    // Ends every read of the open that may wait (a server's): called before a request that
    // ends the open, so that the worker is free to take it.
    void stopReads();
    // From a reader's thread (ReadStop's listener): the reads of the open wait, or go on.
    void readsWait(bool waiting);
    DWORD tick();
    void reportEnded();
    void reportClipShown(int clip);
    bool snapshotOnWorker();
    void decodeAhead(const View& view, int clip, int64_t clipPosition);
    void prepare(Prepared& prepared, HWND window, const PictureLevels& levels);
    void convertAgainIfNeeded(const View& view);
    void flushReady(bool showFirst);
    void keepSpare(std::vector<uint32_t> pixels);
    void dropFrames();
    void releaseAllFrames();
    void feedSound(const View& view);
    void followSound(const View& view);
    void touch(); // marks a change the viewer should see at once; call with lock_ held

    ChannelModeSource channelMode_;
    CriticalSection eventsLock_; // held while an event runs
    PlayerEvents* events_;
    volatile LONG references_ = 1;
    HMODULE module_ = nullptr;
    HANDLE thread_ = nullptr;
    Event wake_;
    Event done_;
    CriticalSection requestLock_; // one open or close at a time

    // Shared, under lock_.
    CriticalSection lock_;
    Request request_ = Request::None;
    std::vector<ClipOpener> requestClips_;
    ReadStopHandle readStop_; // of the open being made or playing
    int64_t requestSeekMs_ = 0;
    bool requestResult_ = false;
    uint32_t requestNumber_ = 0; // of the last request made
    uint32_t servedNumber_ = 0;  // of the last one the worker finished
    bool open_ = false;
    HWND window_ = nullptr;
    Timeline timeline_;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    int framePeriodMs_ = 40;
    PlayClock clock_;
    bool ended_ = false;
    uint32_t positionGeneration_ = 0; // seek, play, pause, rate: the sound restarts
    uint32_t viewGeneration_ = 0;     // anything drawn changed
    uint32_t levelsGeneration_ = 0;
    uint32_t rewinds_ = 0; // play from the end went back to the start
    PictureLevels levels_;
    int leftVolume_ = 100;
    int rightVolume_ = 100;
    bool timeOverlay_ = true;
    std::vector<std::string> captions_;
    std::string notice_;
    int64_t noticeUntil_ = 0;
    bool stalled_ = false;        // the open's reads wait for their bytes
    bool playAfterStall_ = false; // the clock runs again when they come
    bool seekPending_ = false;    // asked for during a stall, for the worker when it is back
    int64_t pendingSeekMs_ = 0;
    bool screenShown_ = false;
    TextScreen screen_;
    int64_t framesDrawn_ = 0;
    int64_t framesDropped_ = 0;
    // Between the worker, which converts frames ahead, and the presenter, which draws each at
    // its time. Frames are let go on the worker only (before their source closes): the
    // presenter hands the ones it is done with back through released_.
    std::deque<Prepared> ready_;
    bool showFirst_ = false; // the first ready frame shows at once (after an open, a seek...)
    std::shared_ptr<const VideoFrame> shown_; // on screen
    std::vector<std::shared_ptr<const VideoFrame>> released_;
    std::vector<std::vector<uint32_t>> spare_; // pixel buffers to convert into again
    bool endPending_ = false; // the end is reached; reported once the last frame is shown
    uint32_t endGeneration_ = 0;
    bool quitPresenter_ = false;
    bool soundIsClock_ = false;
    int64_t soundFramesWritten_ = 0;

    // The worker's own.
    std::vector<std::unique_ptr<MediaSource>> clips_;
    Timeline workerTimeline_;
    std::unique_ptr<WaveOutput> wave_;
    SoundClock soundClock_;
    bool noSoundDevice_ = false;
    std::vector<bool> fresh_;                // per clip: not read or sought since the open
    int readClip_ = -1;                      // the clip next_ comes from
    std::shared_ptr<const VideoFrame> next_; // read and not converted
    uint32_t seenRewinds_ = 0;
    uint32_t preparedLevels_ = 0; // what the ready frames were converted for
    uint32_t preparedView_ = 0;
    int preparedWidth_ = -1;
    int preparedHeight_ = -1;
    std::vector<uint8_t> snapshot_;      // made by a snapshot request
    volatile LONGLONG readingSince_ = 0; // when the worker went into its sources; 0: it is out
    // What readsWait draws while the worker itself waits inside a read.
    CriticalSection stallPaintLock_;
    FramePainter stallPainter_;
    int reportedClip_ = -1;
    uint32_t soundGeneration_ = 0;
    int64_t fedUntil_ = 0;
    std::vector<int16_t> samples_;

    // The presenter's own.
    HANDLE presenter_ = nullptr;
    Event presentWake_;
    FramePainter painter_;
    std::vector<uint32_t> shownPixels_;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    uint32_t drawnView_ = 0;
    std::string drawnText_;
    int64_t lastDraw_ = 0;
};

struct MediaPlayerRelease {
    void operator()(MediaPlayer* player) const { player->release(); }
};
using MediaPlayerHandle = std::unique_ptr<MediaPlayer, MediaPlayerRelease>;

} // namespace standin
