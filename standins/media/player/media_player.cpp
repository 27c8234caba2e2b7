#include "media/player/media_player.h"

#include "media/source/media_source.h"
#include "plugin/guard.h"
#include "media/picture/dib_layout.h"
#include "media/picture/media_text.h"
#include "media/sound/pcm_channels.h"
#include "media/sound/wave_output.h"

#include <process.h>

#include <cstring>
#include <new>

namespace standin {
namespace {

constexpr DWORD kPlayingWaitMs = 5;
constexpr DWORD kPausedWaitMs = 50;
constexpr int64_t kIdleRedrawMs = 200;
constexpr int64_t kSoundLeadMs = 200;
// The clock is put where the sound is when they are further apart than this.
constexpr int64_t kSoundSlackMs = 10;
constexpr DWORD kQuitTimeoutMs = 3000;
constexpr DWORD kRequestTimeoutMs = 30000;
// A position further ahead of the next frame than this is sought to, not decoded up to.
constexpr int64_t kSeekAheadMs = 1000;
constexpr const char* kStallNotice = "Buffering...";
// The worker inside its source this long while a read waits: a stall.
constexpr int64_t kWorkerWaitMs = 100;
// Frames the worker keeps converted ahead of the clock.
constexpr size_t kFramesAhead = 3;

int64_t nowMs() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return int64_t(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return int64_t(counter.QuadPart) * 1000 / frequency;
}

} // namespace

struct MediaPlayer::View {
    int64_t now = 0;
    int64_t position = 0;
    HWND window = nullptr;
    bool playing = false;
    int rate = 100;
    bool ended = false; // reached the end during this tick
    uint32_t positionGeneration = 0;
    uint32_t viewGeneration = 0;
    uint32_t levelsGeneration = 0;
    uint32_t rewinds = 0;
    int64_t length = 0;
    PictureLevels levels;
    int leftVolume = 100;
    int rightVolume = 100;
    bool timeOverlay = false;
    std::string caption;
    std::string notice;
    bool screenShown = false;
    TextScreen screen;
};

MediaPlayer* MediaPlayer::create(ChannelModeSource channelMode, PlayerEvents* events) {
    return new (std::nothrow) MediaPlayer(channelMode, events);
}

MediaPlayer::MediaPlayer(ChannelModeSource channelMode, PlayerEvents* events)
    : channelMode_(channelMode), events_(events), wave_(new WaveOutput) {
    // The worker holds a reference to this module, so that a library unloaded while an object
    // is still alive cannot pull the code from under it.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&MediaPlayer::threadMain), &module_);
    references_ = 2; // the caller's and the worker's
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadMain, this, 0, nullptr));
    if (thread_ == nullptr) {
        references_ = 1;
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
}

MediaPlayer::~MediaPlayer() {
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
}

void MediaPlayer::release() {
    {
        Locked e(eventsLock_);
        events_ = nullptr;
    }
    stopReads();
    if (thread_ != nullptr) {
        {
            Locked requests(requestLock_);
            {
                Locked l(lock_);
                request_ = Request::Quit;
            }
            wake_.set();
        }
        // Bounded: a release made while the loader lock is held would wait for ever. The worker
        // then frees the player when it is done.
        WaitForSingleObject(thread_, kQuitTimeoutMs);
    }
    dropReference();
}

void MediaPlayer::dropReference() {
    if (InterlockedDecrement(&references_) == 0) {
        delete this;
    }
}

unsigned __stdcall MediaPlayer::threadMain(void* self) {
    auto* player = static_cast<MediaPlayer*>(self);
    HMODULE module = player->module_;
    player->run();
    player->dropReference();
    if (module != nullptr) {
        FreeLibraryAndExitThread(module, 0);
    }
    return 0;
}

unsigned __stdcall MediaPlayer::presenterMain(void* self) {
    static_cast<MediaPlayer*>(self)->present();
    return 0;
}

// The presenter draws; the worker, which owns it, waits for it to end before it ends itself.
void MediaPlayer::present() {
    DWORD wait = INFINITE;
    for (;;) {
        presentWake_.wait(wait);
        {
            Locked l(lock_);
            if (quitPresenter_) {
                return;
            }
        }
        wait = kPausedWaitMs;
        runGuarded([&] { wait = presentOnce(); });
    }
}

void MediaPlayer::run() {
    // Media Foundation wants the multithreaded apartment; avifil32 works in either.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    presenter_ =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, presenterMain, this, 0, nullptr));
    DWORD wait = INFINITE;
    for (;;) {
        wake_.wait(wait);
        Request what;
        {
            Locked l(lock_);
            what = request_;
        }
        if (what == Request::Quit) {
            break;
        }
        if (what != Request::None) {
            serveRequest();
        }
        int64_t seekTo = -1;
        {
            Locked l(lock_);
            if (seekPending_) {
                seekPending_ = false;
                seekTo = pendingSeekMs_;
            }
        }
        if (seekTo >= 0 && !runGuarded([&] { seekOnWorker(seekTo); })) {
            abandonMedia();
        }
        wait = kPausedWaitMs;
        if (!runGuarded([&] { wait = tick(); })) {
            abandonMedia();
        }
    }
    if (presenter_ != nullptr) {
        {
            Locked l(lock_);
            quitPresenter_ = true;
        }
        presentWake_.set();
        WaitForSingleObject(presenter_, INFINITE);
        CloseHandle(presenter_);
        presenter_ = nullptr;
    }
    if (!runGuarded([&] { closeOnWorker(); })) {
        abandonMedia();
    }
    if (com) {
        CoUninitialize();
    }
}

// Waits for the worker, a long while but not for ever: a decoder that never returns must not
// hold the host's thread. The player then refuses requests until the worker is back.
bool MediaPlayer::request(Request what) {
    if (thread_ == nullptr) {
        return false;
    }
    uint32_t number = 0;
    {
        Locked l(lock_);
        if (request_ != Request::None) {
            return false; // still on one that timed out
        }
        request_ = what;
        number = ++requestNumber_;
    }
    wake_.set();
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= kRequestTimeoutMs || !done_.wait(kRequestTimeoutMs - waited)) {
            return false;
        }
        Locked l(lock_);
        if (servedNumber_ == number) {
            return requestResult_;
        }
    }
}

void MediaPlayer::serveRequest() {
    Request what;
    std::vector<ClipOpener> clips;
    int64_t seekTo = 0;
    uint32_t number = 0;
    {
        Locked l(lock_);
        what = request_;
        number = requestNumber_;
        clips.swap(requestClips_);
        seekTo = requestSeekMs_;
    }
    bool result = false;
    const bool served = runGuarded([&] {
        if (what == Request::Open) {
            result = openOnWorker(clips);
        } else if (what == Request::Seek) {
            result = seekOnWorker(seekTo);
        } else if (what == Request::Snapshot) {
            result = snapshotOnWorker();
        } else {
            {
                Locked l(lock_);
                result = open_;
            }
            closeOnWorker();
        }
    });
    if (!served) {
        // The waiting caller hears of the failure; nothing stays half open.
        abandonMedia();
        runGuarded([&] { closeOnWorker(); });
        result = false;
    }
    {
        Locked l(lock_);
        request_ = Request::None;
        requestResult_ = result;
        servedNumber_ = number;
    }
    done_.set();
}

// After a fault or an exception in the middle of reading: the clips may be in any state, so they
// are given up, not released, and the file ends where it is. Tells the
// debugger, since nothing else would.
void MediaPlayer::abandonMedia() {
    OutputDebugStringA("media player: reading the file failed; it ends here\n");
    runGuarded([&] { releaseAllFrames(); });
    for (std::unique_ptr<MediaSource>& clip : clips_) {
        // What can still be released is; a clip that faults again is given up.
        if (!runGuarded([&] { clip.reset(); })) {
            (void)clip.release();
        }
    }
    clips_.clear();
    {
        Locked l(lock_);
        if (!open_) {
            return;
        }
        const int64_t now = nowMs();
        clock_.stop(now);
        clock_.seek(timeline_.length(), now);
        ended_ = true;
        ++positionGeneration_;
    }
    reportEnded();
}

void MediaPlayer::reportEnded() {
    Locked e(eventsLock_);
    if (events_ != nullptr) {
        events_->onEnded();
    }
}

void MediaPlayer::reportClipShown(int clip) {
    Locked e(eventsLock_);
    if (events_ != nullptr) {
        events_->onClipShown(clip);
    }
}

bool MediaPlayer::open(HWND window, const std::vector<std::string>& paths) {
    // The reads of these files end when this open does.
    const ReadStopHandle stop = std::make_shared<ReadStop>();
    std::vector<ClipOpener> clips;
    for (const std::string& path : paths) {
        clips.push_back([path, stop] { return openMediaSource(path, stop); });
    }
    return openClips(window, std::move(clips), stop);
}

bool MediaPlayer::open(HWND window, std::vector<ClipOpener> clips) {
    return openClips(window, std::move(clips), std::make_shared<ReadStop>());
}

bool MediaPlayer::openClips(HWND window, std::vector<ClipOpener> clips, ReadStopHandle stop) {
    Locked requests(requestLock_);
    stopReads();
    {
        Locked l(lock_);
        requestClips_ = std::move(clips);
        window_ = window;
        readStop_ = std::move(stop);
        readStop_->setWaitListener([this](bool waiting) { readsWait(waiting); });
        stalled_ = false;
    }
    return request(Request::Open);
}

bool MediaPlayer::close() {
    Locked requests(requestLock_);
    stopReads();
    return request(Request::Close);
}

void MediaPlayer::stopReads() {
    ReadStopHandle stop;
    {
        Locked l(lock_);
        stop = readStop_;
    }
    if (stop) {
        stop->raise();
    }
}

void MediaPlayer::readsWait(bool waiting) {
    HWND window = nullptr;
    // A read that waits while the decoders still have what is due (they read ahead) is no stall
    // yet: it is one once the worker itself waits for its source.
    const int64_t reading = InterlockedCompareExchange64(&readingSince_, 0, 0);
    const bool workerWaits = reading != 0 && nowMs() - reading >= kWorkerWaitMs;
    {
        Locked l(lock_);
        if (!open_ || (!waiting && !stalled_) || (waiting && !stalled_ && !workerWaits)) {
            return; // the open itself waits: it has its own bounds, and nothing to show yet
        }
        const int64_t now = nowMs();
        const bool again = waiting && stalled_; // only drawn again: the window may be erased
        stalled_ = waiting;
        if (waiting && !again) {
            playAfterStall_ = clock_.running();
            if (playAfterStall_) {
                clock_.stop(now);
            }
            notice_ = kStallNotice;
            noticeUntil_ = INT64_MAX;
        } else if (!waiting) {
            if (playAfterStall_ && !clock_.running()) {
                clock_.start(now);
            }
            playAfterStall_ = false;
            noticeUntil_ = 0;
        }
        if (!again) {
            ++positionGeneration_;
            touch();
        }
        if (!waiting) {
            return; // the worker draws again
        }
        window = window_;
    }
    // The worker is inside the read that waits: the notice is drawn from here, over the picture
    // on screen.
    Locked paint(stallPaintLock_);
    stallPainter_.paintNotice(window, kStallNotice);
}

bool MediaPlayer::openOnWorker(const std::vector<ClipOpener>& clips) {
    closeOnWorker();
    std::vector<int64_t> lengths;
    for (const ClipOpener& opener : clips) {
        std::unique_ptr<MediaSource> clip = opener ? opener() : nullptr;
        if (!clip) {
            clips_.clear();
            return false;
        }
        lengths.push_back(clip->lengthMs());
        clips_.push_back(std::move(clip));
    }
    if (clips_.empty()) {
        return false;
    }
    workerTimeline_ = Timeline(lengths);
    fresh_.assign(clips_.size(), true);
    reportedClip_ = -1;
    // The first picture is ready (for a snapshot too) when open returns.
    View view;
    {
        Locked l(lock_);
        seenRewinds_ = rewinds_;
        readView(view);
    }
    decodeAhead(view, 0, 0);
    fedUntil_ = 0;
    noSoundDevice_ = false;
    const MediaSource& clip = *clips_.front();
    Locked l(lock_);
    open_ = true;
    timeline_ = workerTimeline_;
    pictureWidth_ = clip.hasVideo() ? clip.width() : 0;
    pictureHeight_ = clip.hasVideo() ? clip.height() : 0;
    framePeriodMs_ = clip.framePeriodMs();
    const int rate = clock_.rate();
    clock_ = PlayClock();
    clock_.setRate(rate, 0);
    ended_ = false;
    captions_.clear();
    screenShown_ = false;
    framesDrawn_ = 0;
    framesDropped_ = 0;
    soundFramesWritten_ = 0;
    ++positionGeneration_;
    touch();
    return true;
}

void MediaPlayer::closeOnWorker() {
    wave_->close();
    releaseAllFrames();
    clips_.clear();
    workerTimeline_ = Timeline();
    Locked l(lock_);
    open_ = false;
    timeline_ = Timeline();
    pictureWidth_ = pictureHeight_ = 0;
    clock_.stop(0);
    clock_.seek(0, 0);
    ended_ = false;
    if (stalled_) {
        stalled_ = false;
        noticeUntil_ = 0;
    }
    playAfterStall_ = false;
    seekPending_ = false;
}

bool MediaPlayer::isOpen() {
    Locked l(lock_);
    return open_;
}

bool MediaPlayer::play() {
    Locked l(lock_);
    if (!open_) {
        return false;
    }
    const int64_t now = nowMs();
    if (ended_ || clock_.position(now) >= timeline_.length()) {
        clock_.seek(0, now);
        ended_ = false;
        ++rewinds_;
    }
    if (stalled_) {
        playAfterStall_ = true; // when the bytes come
    } else if (!clock_.running()) {
        clock_.start(now);
        ++positionGeneration_;
    }
    screenShown_ = false;
    touch();
    wake_.set();
    return true;
}

bool MediaPlayer::pause() {
    Locked l(lock_);
    if (!open_) {
        return false;
    }
    playAfterStall_ = false;
    if (clock_.running()) {
        clock_.stop(nowMs());
        ++positionGeneration_;
        touch();
    }
    wake_.set();
    return true;
}

bool MediaPlayer::isPlaying() {
    Locked l(lock_);
    return open_ && (clock_.running() || (stalled_ && playAfterStall_));
}

void MediaPlayer::seek(int64_t ms) {
    Locked requests(requestLock_);
    {
        Locked l(lock_);
        if (!open_) {
            return;
        }
        if (stalled_) {
            // The worker waits inside a read: it seeks once it is back, and the caller does
            // not wait for the network meanwhile.
            const int64_t length = timeline_.length();
            pendingSeekMs_ = ms < 0 ? 0 : ms > length ? length : ms;
            seekPending_ = true;
            clock_.seek(pendingSeekMs_, nowMs());
            ended_ = false;
            ++positionGeneration_;
            touch();
            return;
        }
        requestSeekMs_ = ms;
    }
    request(Request::Seek);
}

// The clip decides where playback goes on from (an MPEG stream from its next group of
// pictures): the clock goes there, so the position told afterwards is where it landed.
bool MediaPlayer::seekOnWorker(int64_t ms) {
    if (clips_.empty()) {
        return false;
    }
    const int64_t length = workerTimeline_.length();
    ms = ms < 0 ? 0 : ms > length ? length : ms;
    const int clip = workerTimeline_.clipAt(ms);
    const int64_t start = workerTimeline_.clipStart(clip);
    const int64_t clipLanded = clips_[size_t(clip)]->seek(ms - start);
    if (clipLanded < 0) {
        return false; // the file could not move: playback stays where it was
    }
    fresh_[size_t(clip)] = false;
    int64_t landed = start + clipLanded;
    landed = landed < 0 ? 0 : landed > length ? length : landed;
    // The picture there is ready (for a snapshot too) when the seek returns.
    dropFrames();
    readClip_ = clip;
    const int landedClip = workerTimeline_.clipAt(landed);
    View view;
    {
        Locked l(lock_);
        readView(view);
        view.rewinds = seenRewinds_;
        // While playing, decodeAhead judges each frame after the first by the clock: from
        // where it was, every frame between here and there would come too late.
        clock_.seek(landed, nowMs());
    }
    decodeAhead(view, landedClip, landed - workerTimeline_.clipStart(landedClip));
    Locked l(lock_);
    clock_.seek(landed, nowMs()); // from the picture ready there
    ended_ = false;
    ++positionGeneration_;
    touch();
    return true;
}

// The frame on screen, or the one that goes there next after an open or a seek.
bool MediaPlayer::snapshotOnWorker() {
    snapshot_.clear();
    PictureLevels levels;
    std::shared_ptr<const VideoFrame> frame;
    {
        Locked l(lock_);
        levels = levels_;
        frame = showFirst_ && !ready_.empty() ? ready_.front().frame : shown_;
    }
    return frame != nullptr && frame->packedDib(levels, snapshot_);
}

int64_t MediaPlayer::position() {
    Locked l(lock_);
    if (!open_) {
        return 0;
    }
    const int64_t p = clock_.position(nowMs());
    return p < 0 ? 0 : p > timeline_.length() ? timeline_.length() : p;
}

int64_t MediaPlayer::length() {
    Locked l(lock_);
    return timeline_.length();
}

Timeline MediaPlayer::timeline() {
    Locked l(lock_);
    return timeline_;
}

int MediaPlayer::framePeriodMs() {
    Locked l(lock_);
    return framePeriodMs_;
}

void MediaPlayer::pictureSize(int32_t& width, int32_t& height) {
    Locked l(lock_);
    width = pictureWidth_;
    height = pictureHeight_;
}

bool MediaPlayer::hasVideo() {
    Locked l(lock_);
    return pictureWidth_ > 0 && pictureHeight_ > 0;
}

bool MediaPlayer::atEnd() {
    Locked l(lock_);
    return open_ && ended_;
}

int MediaPlayer::bufferedPercent() {
    Locked l(lock_);
    return open_ && !stalled_ ? 100 : 0;
}

void MediaPlayer::setRate(int percent) {
    Locked l(lock_);
    clock_.setRate(percent, nowMs());
    ++positionGeneration_;
    wake_.set();
}

void MediaPlayer::setVolume(int left, int right) {
    Locked l(lock_);
    leftVolume_ = left;
    rightVolume_ = right;
}

void MediaPlayer::setLevels(const PictureLevels& levels) {
    Locked l(lock_);
    levels_ = levels;
    ++levelsGeneration_;
    touch();
}

PictureLevels MediaPlayer::levels() {
    Locked l(lock_);
    return levels_;
}

void MediaPlayer::setTimeOverlay(bool on) {
    Locked l(lock_);
    timeOverlay_ = on;
    touch();
}

void MediaPlayer::setCaptions(const std::vector<std::string>& captions) {
    Locked l(lock_);
    captions_ = captions;
    touch();
}

void MediaPlayer::setNotice(const std::string& text, int durationMs) {
    Locked l(lock_);
    notice_ = text;
    noticeUntil_ = nowMs() + durationMs;
    touch();
}

void MediaPlayer::showScreen(const TextScreen& screen) {
    Locked l(lock_);
    screen_ = screen;
    screenShown_ = true;
    touch();
}

void MediaPlayer::hideScreen() {
    Locked l(lock_);
    screenShown_ = false;
    touch();
}

void MediaPlayer::setWindow(HWND window) {
    Locked l(lock_);
    window_ = window;
    touch();
}

bool MediaPlayer::snapshot(std::vector<uint8_t>& dib) {
    Locked requests(requestLock_);
    {
        Locked l(lock_);
        // While the worker waits inside a read for the server, there is no snapshot rather
        // than a caller that waits for the network.
        if (!open_ || stalled_) {
            return false;
        }
    }
    if (!request(Request::Snapshot)) {
        return false;
    }
    dib.swap(snapshot_); // the worker is done with it until the next request
    snapshot_.clear();
    return true;
}

bool MediaPlayer::soundIsClock() {
    Locked l(lock_);
    return soundIsClock_;
}

int64_t MediaPlayer::framesDropped() {
    Locked l(lock_);
    return framesDropped_;
}

int64_t MediaPlayer::framesDrawn() {
    Locked l(lock_);
    return framesDrawn_;
}

int64_t MediaPlayer::soundFramesWritten() {
    Locked l(lock_);
    return soundFramesWritten_;
}

void MediaPlayer::touch() {
    ++viewGeneration_;
    wake_.set();
    presentWake_.set();
}

// One round of the worker: reads the shared state, shows the picture at the position, writes
// sound ahead of it and reports; returns how long to sleep.
void MediaPlayer::readView(View& view) {
    view.window = window_;
    view.playing = clock_.running();
    view.rate = clock_.rate();
    view.length = timeline_.length();
    view.positionGeneration = positionGeneration_;
    view.viewGeneration = viewGeneration_;
    view.levelsGeneration = levelsGeneration_;
    view.rewinds = rewinds_;
    view.levels = levels_;
    view.leftVolume = leftVolume_;
    view.rightVolume = rightVolume_;
    view.timeOverlay = timeOverlay_;
    const int clip = timeline_.clipAt(view.position);
    if (clip >= 0 && size_t(clip) < captions_.size()) {
        view.caption = captions_[size_t(clip)];
    }
    if (view.now < noticeUntil_) {
        view.notice = notice_;
    }
    view.screenShown = screenShown_;
    if (screenShown_) {
        view.screen = screen_;
    }
}

// One round of the worker: reads the shared state, converts the frames ahead of the position,
// writes sound ahead of it and reports; returns how long to sleep.
DWORD MediaPlayer::tick() {
    View view;
    std::vector<std::shared_ptr<const VideoFrame>> released;
    {
        Locked l(lock_);
        if (!open_) {
            return INFINITE;
        }
        view.now = nowMs();
        view.position = clock_.position(view.now);
        if (clock_.running() && view.position >= timeline_.length()) {
            clock_.stop(view.now);
            clock_.seek(timeline_.length(), view.now);
            view.position = timeline_.length();
            endPending_ = true;
            endGeneration_ = ++positionGeneration_;
        }
        if (view.position < 0) {
            view.position = 0;
        }
        readView(view);
        released.swap(released_);
    }
    released.clear(); // frames are let go here, on the thread of their sources

    const int clip = workerTimeline_.clipAt(view.position);
    // The sources may wait for their bytes in here: readsWait tells a stall by it.
    InterlockedExchange64(&readingSince_, nowMs());
    if (!clips_.empty()) {
        decodeAhead(view, clip, view.position - workerTimeline_.clipStart(clip));
    }

    bool ended = false;
    {
        Locked l(lock_);
        // Reported once the last frame is on screen; a seek or play made since wins.
        const bool due = !ready_.empty() && (showFirst_ || ready_.front().start <= view.position);
        if (endPending_ && !due) {
            endPending_ = false;
            ended = true;
            if (positionGeneration_ == endGeneration_) {
                ended_ = true;
            }
        }
    }
    if (ended) {
        reportEnded();
    }
    if (clip != reportedClip_) {
        reportedClip_ = clip;
        reportClipShown(clip);
    }
    feedSound(view);
    InterlockedExchange64(&readingSince_, 0);
    return view.playing ? kPlayingWaitMs : kPausedWaitMs;
}

// Call with lock_ held.
void MediaPlayer::keepSpare(std::vector<uint32_t> pixels) {
    if (!pixels.empty() && spare_.size() < kFramesAhead) {
        spare_.push_back(std::move(pixels));
    }
}

void MediaPlayer::flushReady(bool showFirst) {
    std::deque<Prepared> dropped;
    {
        Locked l(lock_);
        dropped.swap(ready_);
        showFirst_ = showFirst;
    }
}

void MediaPlayer::dropFrames() {
    flushReady(true);
    next_.reset();
    readClip_ = -1;
}

void MediaPlayer::releaseAllFrames() {
    dropFrames();
    std::shared_ptr<const VideoFrame> shown;
    std::vector<std::shared_ptr<const VideoFrame>> released;
    {
        Locked l(lock_);
        shown.swap(shown_);
        released.swap(released_);
        showFirst_ = false;
    }
}

// Converts the frame for the window as it is now (nothing while it is hidden).
void MediaPlayer::prepare(Prepared& prepared, HWND window, const PictureLevels& levels) {
    prepared.pixels.clear();
    prepared.width = prepared.height = 0;
    int width = 0, height = 0;
    if (prepared.frame == nullptr || !FramePainter::drawableSize(window, width, height)) {
        return;
    }
    {
        // A buffer the presenter is done with: a new one each frame costs its page faults.
        Locked l(lock_);
        if (!spare_.empty()) {
            prepared.pixels.swap(spare_.back());
            spare_.pop_back();
        }
    }
    prepared.pixels.resize(size_t(width) * size_t(height));
    FrameTarget target;
    target.pixels = prepared.pixels.data();
    target.width = width;
    target.height = height;
    target.stride = width;
    target.levels = levels;
    if (!prepared.frame->draw(target)) {
        prepared.pixels.clear();
        return;
    }
    prepared.width = width;
    prepared.height = height;
}

// Other levels, another window size or any other change the viewer should see (a DVD's
// sub-pictures turned on or off are drawn into the frames): the frame on screen and those
// ready are converted again, the one on screen shown again at once.
void MediaPlayer::convertAgainIfNeeded(const View& view) {
    int width = 0, height = 0;
    FramePainter::drawableSize(view.window, width, height);
    if (view.levelsGeneration == preparedLevels_ && view.viewGeneration == preparedView_ &&
        width == preparedWidth_ && height == preparedHeight_) {
        return;
    }
    preparedLevels_ = view.levelsGeneration;
    preparedView_ = view.viewGeneration;
    preparedWidth_ = width;
    preparedHeight_ = height;
    std::deque<Prepared> frames;
    Prepared shown;
    bool showFirst = false;
    {
        Locked l(lock_);
        frames.swap(ready_);
        showFirst = showFirst_;
        shown.frame = shown_;
    }
    for (Prepared& p : frames) {
        prepare(p, view.window, view.levels);
    }
    const bool again = shown.frame != nullptr && !showFirst;
    if (again) {
        shown.start = view.position;
        prepare(shown, view.window, view.levels);
        frames.push_front(std::move(shown));
    }
    Locked l(lock_);
    ready_.swap(frames);
    showFirst_ = showFirst || again;
    presentWake_.set();
}

// Keeps kFramesAhead frames converted ahead of the clip's position; a frame whose successor is
// due already has come too late and is let go unconverted.
void MediaPlayer::decodeAhead(const View& view, int clip, int64_t clipPosition) {
    MediaSource& source = *clips_[size_t(clip)];
    const int64_t clipStart = workerTimeline_.clipStart(clip);
    if (clip != readClip_) {
        // Another clip: from its position, unless it is still at its start.
        dropFrames();
        readClip_ = clip;
        if (!fresh_[size_t(clip)] || clipPosition >= kSeekAheadMs) {
            source.seek(clipPosition);
        }
        fresh_[size_t(clip)] = false;
        if (!source.hasVideo()) {
            Locked l(lock_);
            ready_.push_back(Prepared()); // black from here
            presentWake_.set();
            return;
        }
    }
    if (!source.hasVideo()) {
        return;
    }
    // Played again from the start, or far ahead of the picture: sought, not decoded.
    const bool rewound = view.rewinds != seenRewinds_;
    seenRewinds_ = view.rewinds;
    const bool farAhead = next_ != nullptr && clipPosition >= next_->end + kSeekAheadMs;
    if (rewound || farAhead) {
        flushReady(true);
        next_.reset();
        source.seek(clipPosition);
    }
    convertAgainIfNeeded(view);
    for (bool first = true;; first = false) {
        {
            Locked l(lock_);
            if (ready_.size() >= kFramesAhead) {
                return;
            }
            // Conversions take time: each frame is judged by the clock as it is then.
            if (!first && clock_.running()) {
                clipPosition = clock_.position(nowMs()) - clipStart;
            }
        }
        if (next_ == nullptr) {
            next_ = source.nextFrame();
        }
        if (next_ == nullptr) {
            return; // the end of the pictures: the last stays
        }
        if (!view.playing) {
            // Paused: only the frame that shows now, read no further than the old worker did
            // (a network source would wait for bytes nobody needs yet).
            Locked l(lock_);
            if (!(showFirst_ && ready_.empty()) && next_->start > clipPosition) {
                return;
            }
        }
        std::shared_ptr<const VideoFrame> following = source.nextFrame();
        if (following != nullptr && following->start <= clipPosition) {
            Locked l(lock_);
            ++framesDropped_; // the one after it is due too: never converted
            next_ = std::move(following);
            continue;
        }
        Prepared prepared;
        prepared.frame = std::move(next_);
        prepared.start = clipStart + prepared.frame->start;
        prepare(prepared, view.window, view.levels);
        next_ = std::move(following);
        Locked l(lock_);
        ready_.push_back(std::move(prepared));
        presentWake_.set();
    }
}

// One round of the presenter: takes the frame that is due (the latest of them; earlier ones
// came too late), draws it with the overlays, and redraws after every change the viewer
// should see and every 200 ms while nothing moves; returns how long to sleep.
DWORD MediaPlayer::presentOnce() {
    View view;
    Prepared due;
    bool taken = false;
    int64_t untilNext = -1;
    {
        Locked l(lock_);
        if (!open_) {
            return INFINITE;
        }
        view.now = nowMs();
        const int64_t p = clock_.position(view.now);
        view.position = p < 0 ? 0 : p > timeline_.length() ? timeline_.length() : p;
        readView(view);
        while (!ready_.empty() && (showFirst_ || ready_.front().start <= view.position)) {
            if (taken) {
                released_.push_back(std::move(due.frame));
                keepSpare(std::move(due.pixels));
                ++framesDropped_;
            }
            due = std::move(ready_.front());
            ready_.pop_front();
            taken = true;
            showFirst_ = false;
        }
        if (taken) {
            if (shown_ != nullptr) {
                released_.push_back(std::move(shown_));
            }
            shown_ = due.frame;
            due.frame.reset();
        }
        if (!ready_.empty()) {
            untilNext = ready_.front().start - view.position;
        }
    }
    if (taken) {
        shownPixels_.swap(due.pixels);
        shownWidth_ = due.width;
        shownHeight_ = due.height;
        Locked l(lock_);
        keepSpare(std::move(due.pixels));
        wake_.set(); // room for another frame ahead
    }
    std::string text =
        view.timeOverlay ? timeOverlayText(view.position, view.length) : std::string();
    const std::string allText = text + '\n' + view.caption + '\n' + view.notice;
    if (taken || view.viewGeneration != drawnView_ || allText != drawnText_ ||
        view.now - lastDraw_ >= kIdleRedrawMs) {
        Scene scene;
        scene.pixels = shownPixels_.empty() ? nullptr : shownPixels_.data();
        scene.pixelsWidth = shownWidth_;
        scene.pixelsHeight = shownHeight_;
        scene.timeText = text;
        scene.caption = view.caption;
        scene.notice = view.notice;
        scene.screen = view.screenShown ? &view.screen : nullptr;
        painter_.paint(view.window, scene);
        drawnView_ = view.viewGeneration;
        drawnText_ = allText;
        lastDraw_ = view.now;
        if (taken && !shownPixels_.empty()) {
            Locked l(lock_);
            ++framesDrawn_;
        }
    }
    if (!view.playing) {
        return kPausedWaitMs;
    }
    return untilNext >= 0 && untilNext < int64_t(kPlayingWaitMs) ? DWORD(untilNext + 1)
                                                                 : kPlayingWaitMs;
}

// Writes the sound of the next kSoundLeadMs, a buffer at a time, at normal speed only.
void MediaPlayer::feedSound(const View& view) {
    if (clips_.empty()) {
        return; // given up after a fault
    }
    if (view.positionGeneration != soundGeneration_) {
        wave_->reset();
        soundClock_.reset(wave_->sampleRate());
        soundGeneration_ = view.positionGeneration;
        fedUntil_ = view.position;
    }
    if (!view.playing || view.rate != 100 || noSoundDevice_) {
        Locked l(lock_);
        soundIsClock_ = false;
        return;
    }
    // Behind after a stall, or far ahead: start again from the position.
    if (fedUntil_ < view.position - 100 || fedUntil_ > view.position + 1000) {
        wave_->reset();
        soundClock_.reset(wave_->sampleRate());
        fedUntil_ = view.position;
    }
    const int mode = channelMode_ != nullptr ? channelMode_() : MODE_STEREO;
    while (fedUntil_ < view.position + kSoundLeadMs && fedUntil_ < workerTimeline_.length()) {
        const int clip = workerTimeline_.clipAt(fedUntil_);
        MediaSource& source = *clips_[size_t(clip)];
        const int64_t clipStart = workerTimeline_.clipStart(clip);
        const int64_t clipEnd = clipStart + workerTimeline_.clipLength(clip);
        if (!source.hasAudio()) {
            fedUntil_ = clipEnd;
            continue;
        }
        if (!wave_->isOpen() || wave_->sampleRate() != source.audioRate()) {
            if (!wave_->open(source.audioRate())) {
                noSoundDevice_ = true;
                return;
            }
            soundClock_.reset(source.audioRate());
        }
        if (!wave_->hasFreeBuffer()) {
            return;
        }
        int64_t chunkEnd = fedUntil_ + WaveOutput::kBufferMs;
        if (chunkEnd > clipEnd) {
            chunkEnd = clipEnd;
        }
        const int64_t first = (fedUntil_ - clipStart) * source.audioRate() / 1000;
        const int64_t last = (chunkEnd - clipStart) * source.audioRate() / 1000;
        const int frames = source.readAudio(first, int(last - first), samples_);
        if (frames > 0) {
            applyChannelMode(samples_.data(), frames, mode, view.leftVolume, view.rightVolume);
            if (wave_->write(samples_.data(), frames)) {
                soundClock_.wrote(fedUntil_, frames);
                Locked l(lock_);
                soundFramesWritten_ += frames;
            }
        }
        fedUntil_ = chunkEnd;
    }
    followSound(view);
}

// While the device plays like real hardware, the position is what it has played: the clock is
// put there whenever the two drift apart, and the pictures follow the clock.
void MediaPlayer::followSound(const View& view) {
    const int64_t heard = soundClock_.heard(wave_->playedFrames(), nowMs());
    Locked l(lock_);
    soundIsClock_ = heard >= 0;
    if (heard < 0 || positionGeneration_ != view.positionGeneration || !clock_.running()) {
        return;
    }
    const int64_t now = nowMs();
    const int64_t position = clock_.position(now);
    if (heard > position + kSoundSlackMs || heard < position - kSoundSlackMs) {
        clock_.seek(heard, now);
    }
}

} // namespace standin
