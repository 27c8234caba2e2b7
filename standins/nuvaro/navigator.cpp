// Nuvaro.dll stand-in: the DVD navigator. It plays two kinds of disc (README.md):
// - DVD-Video (a VIDEO_TS folder or a disc image, dvd/): each title is one clip of the player,
//   its chapters are times in it, its audio and sub-picture streams are the disc's own;
// - the navigator's own description (disc.txt): each chapter is a file of its own.
// All clips of a disc play back to back in one MediaPlayer, so titles follow each other without
// a gap and the whole disc has one clock. Titles are stretches of that timeline (disc_map.h).
//
// Threading: the operations run on the host's thread. The player's worker tells this object
// when the shown clip changes and when the disc ends; those handlers only read the clip-to-title
// table (under its own short lock) and post DVD_MSG_TITLE_CHANGED / DVD_MSG_ENDED to the window
// given to init. Audio and subtitle choices reach a DVD's clips on the worker through
// TitleChoices.
#include "DvdNavigator.h"

#include "disc_layout.h"
#include "disc_map.h"
#include "dvd/disc_files_win.h"
#include "dvd/disc_image.h"
#include "dvd/stream_names.h"
#include "dvd/title_clip.h"
#include "dvd/video_ts.h"
#include "media/library_links.h"
#include "media/picture/media_text.h"
#include "media/player/media_player.h"

#include <fstream>
#include <new>
#include <sstream>

namespace {

using namespace nuvaro::dvd;

constexpr int kNoticeMs = 2000;

std::string moduleFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleFolder), &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    std::string folder = path;
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

std::string minutesSeconds(int64_t ms) {
    const std::string both = standin::timeOverlayText(0, ms);
    return both.substr(both.find('/') + 2);
}

// The last part of a path (a folder's or a file's name, without an extension).
std::string nameOf(const std::string& path, bool dropExtension) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    const size_t dot = name.rfind('.');
    if (dropExtension && dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

// A VIDEO_TS folder's disc is called by the folder that holds it.
std::string folderDiscName(const std::string& videoTs) {
    const size_t slash = videoTs.find_last_of("\\/");
    const std::string parent =
        slash == std::string::npos ? std::string() : videoTs.substr(0, slash);
    const std::string name = nameOf(parent, false);
    return name.empty() || name.back() == ':' ? "DVD" : name;
}

void clearMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) {
        if (!DeleteMenu(menu, 0, MF_BYPOSITION)) {
            break;
        }
    }
}

int32_t fillMenu(HMENU menu, UINT base, const std::vector<std::string>& items, int checked) {
    if (menu == nullptr) {
        return 0;
    }
    clearMenu(menu);
    for (size_t i = 0; i < items.size(); ++i) {
        const UINT flags = MF_STRING | (int(i) == checked ? MF_CHECKED : MF_UNCHECKED);
        AppendMenuA(menu, flags, base + UINT(i), items[i].c_str());
    }
    return int32_t(items.size());
}

// A title's streams as the menus name them.
struct TitleStreams {
    std::vector<std::string> audio;
    std::vector<std::string> subtitles;
};

class Navigator final : public DvdNavigator, private standin::PlayerEvents {
  public:
    Navigator() : player_(standin::MediaPlayer::create(standin::currentChannelMode, this)) {
        if (player_) {
            player_->setTimeOverlay(false);
        }
    }

    bool usable() const { return bool(player_); }

    int32_t CLOSED_THISCALL init(HWND window) override {
        if (!IsWindow(window)) {
            return 0;
        }
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&window_), window);
        player_->setWindow(window);
        return 1;
    }

    int32_t CLOSED_THISCALL setPath(const char* path) override {
        try {
            return path != nullptr && load(path) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL play() override {
        try {
            if (!loaded_ && !load(moduleFolder() + "\\sample-disc")) {
                return 0;
            }
            player_->hideScreen();
            return player_->play() ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL pause() override { return player_->pause() ? 1 : 0; }

    int32_t CLOSED_THISCALL playTitle(int32_t index, int32_t) override {
        if (!loaded_ || index < 0 || index >= map_.titleCount()) {
            return 0;
        }
        return playFrom(map_.titleStart(index));
    }

    int32_t CLOSED_THISCALL playChapter(int32_t index) override {
        const int title = currentTitle();
        if (title < 0 || index < 0 || index >= map_.chapterCount(title)) {
            return 0;
        }
        return playFrom(map_.chapterStart(title, index));
    }

    int32_t CLOSED_THISCALL nextChapter() override {
        const int title = currentTitle();
        if (title < 0) {
            return 0;
        }
        const int chapter = map_.chapterAt(player_->position());
        if (chapter + 1 < map_.chapterCount(title)) {
            return playFrom(map_.chapterStart(title, chapter + 1));
        }
        return title + 1 < map_.titleCount() ? playFrom(map_.titleStart(title + 1)) : 0;
    }

    int32_t CLOSED_THISCALL previousChapter() override {
        const int title = currentTitle();
        if (title < 0) {
            return 0;
        }
        const int chapter = map_.chapterAt(player_->position());
        return playFrom(map_.chapterStart(title, chapter > 0 ? chapter - 1 : 0));
    }

    int32_t CLOSED_THISCALL playAtTime(DvdTimeCode time) override {
        const int title = currentTitle();
        if (title < 0) {
            return 0;
        }
        int64_t offset = nuvaro::fromTimeCode(time, fps());
        const int64_t length = map_.titleLength(title);
        if (offset >= length) {
            offset = length > 0 ? length - 1 : 0;
        }
        player_->seek(map_.titleStart(title) + offset);
        return 1;
    }

    int32_t CLOSED_THISCALL showTitleMenu() override {
        if (!loaded_) {
            return 0;
        }
        standin::TextScreen screen;
        screen.heading = name_ + " - Titles";
        for (int t = 0; t < map_.titleCount(); ++t) {
            screen.items.push_back(titleLine(t));
        }
        screen.highlighted = currentTitle();
        screen.footer = "Title menu";
        player_->pause();
        player_->showScreen(screen);
        return 1;
    }

    int32_t CLOSED_THISCALL showRootMenu() override {
        if (!loaded_) {
            return 0;
        }
        const TitleStreams& streams = streamsOf(currentTitle());
        standin::TextScreen screen;
        screen.heading = name_;
        screen.items.push_back("Play");
        screen.items.push_back("Titles (" + std::to_string(map_.titleCount()) + ")");
        screen.items.push_back("Audio: " + nameIn(streams.audio, shownAudio()));
        screen.items.push_back("Subtitles: " + nameIn(streams.subtitles, shownSubtitle()));
        screen.highlighted = 0;
        screen.footer = "Root menu";
        player_->pause();
        player_->showScreen(screen);
        return 1;
    }

    int32_t CLOSED_THISCALL selectSubtitle(int32_t index) override {
        const TitleStreams& streams = streamsOf(currentTitle());
        if (index < 0 || size_t(index) >= streams.subtitles.size()) {
            return 0;
        }
        // Choosing the stream on show again turns subtitles off.
        subtitle_ = index == shownSubtitle() ? -1 : index;
        choices_->subtitle = subtitle_;
        updateCaptions();
        player_->setNotice("Subtitles: " + nameIn(streams.subtitles, shownSubtitle()), kNoticeMs);
        return 1;
    }

    int32_t CLOSED_THISCALL selectAudio(int32_t index) override {
        const TitleStreams& streams = streamsOf(currentTitle());
        if (index < 0 || size_t(index) >= streams.audio.size()) {
            return 0;
        }
        audio_ = index;
        choices_->audio = index;
        player_->setNotice("Audio: " + streams.audio[size_t(index)], kNoticeMs);
        return 1;
    }

    int32_t CLOSED_THISCALL fillTitleMenu(HMENU menu) override {
        std::vector<std::string> items;
        for (int t = 0; t < map_.titleCount(); ++t) {
            items.push_back(titleLine(t));
        }
        return fillMenu(menu, DVD_TITLE_COMMAND_BASE, items, currentTitle());
    }

    // Chapters of the current title, whatever the flags.
    int32_t CLOSED_THISCALL fillChapterMenu(HMENU menu, int32_t) override {
        std::vector<std::string> items;
        const int title = currentTitle();
        for (int c = 0; title >= 0 && c < map_.chapterCount(title); ++c) {
            items.push_back("Chapter " + std::to_string(c + 1) + " (" +
                            minutesSeconds(map_.chapterLength(title, c)) + ")");
        }
        return fillMenu(menu, DVD_CHAPTER_COMMAND_BASE, items,
                        title >= 0 ? map_.chapterAt(player_->position()) : -1);
    }

    int32_t CLOSED_THISCALL fillSubtitleMenu(HMENU menu) override {
        return fillMenu(menu, DVD_SUBTITLE_COMMAND_BASE, streamsOf(currentTitle()).subtitles,
                        shownSubtitle());
    }

    int32_t CLOSED_THISCALL fillAudioMenu(HMENU menu) override {
        return fillMenu(menu, DVD_AUDIO_COMMAND_BASE, streamsOf(currentTitle()).audio,
                        shownAudio());
    }

    int32_t CLOSED_THISCALL getVideoAttributes(DvdVideoAttributes* attributes) override {
        int32_t width = 0;
        int32_t height = 0;
        player_->pictureSize(width, height);
        if (attributes == nullptr || !loaded_ || width <= 0 || height <= 0) {
            return 0;
        }
        *attributes = DvdVideoAttributes{};
        const int title = currentTitle();
        if (!videos_.empty() && title >= 0) {
            describeVideo(videos_[size_t(title)], *attributes);
            return 1;
        }
        attributes->words[DVD_ATTR_WIDTH_WORD] = uint32_t(width);
        attributes->words[DVD_ATTR_HEIGHT_WORD] = uint32_t(height);
        return 1;
    }

    DvdTimeCode* CLOSED_THISCALL currentTime() override {
        const int64_t position = player_->position();
        const int title = currentTitle();
        current_ = nuvaro::toTimeCode(title >= 0 ? position - map_.titleStart(title) : 0, fps());
        return &current_;
    }

    DvdTimeCode* CLOSED_THISCALL totalTime(DvdTimeCode* result) override {
        const int title = currentTitle();
        const DvdTimeCode total =
            nuvaro::toTimeCode(title >= 0 ? map_.titleLength(title) : 0, fps());
        if (result != nullptr) {
            *result = total;
        }
        return result;
    }

  private:
    static std::string nameIn(const std::vector<std::string>& names, int index) {
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : "Off";
    }

    // DirectShow's DVD video attributes, with the source width of a 16:9 title given at square
    // pixels (1024 x 576, 853 x 480): the plug-in lays the picture out from width and height.
    static void describeVideo(const VideoAttributes& video, DvdVideoAttributes& out) {
        enum {
            kPanScan,
            kLetterbox,
            kAspectX,
            kAspectY,
            kFrameRate,
            kFrameHeight,
            kCompression,
            kLine21First,
            kLine21Second,
            kWidth,
            kHeight,
            kLetterboxed,
            kFilm
        };
        out.words[kPanScan] = video.panScanPermitted;
        out.words[kLetterbox] = video.letterboxPermitted;
        out.words[kAspectX] = video.wide ? 16 : 4;
        out.words[kAspectY] = video.wide ? 9 : 3;
        out.words[kFrameRate] = video.pal ? 50 : 60;
        out.words[kFrameHeight] = video.pal ? 576 : 480;
        out.words[kCompression] = video.mpeg2 ? 2 : 1;
        out.words[kLine21First] = video.line21First;
        out.words[kLine21Second] = video.line21Second;
        out.words[kWidth] = uint32_t(video.wide ? video.height * 16 / 9 : video.width);
        out.words[kHeight] = uint32_t(video.height);
        out.words[kLetterboxed] = video.letterboxed;
        out.words[kFilm] = video.film;
        static_assert(int(kWidth) == int(DVD_ATTR_WIDTH_WORD) &&
                          int(kHeight) == int(DVD_ATTR_HEIGHT_WORD),
                      "the words the plug-in reads");
    }

    bool load(const std::string& path) {
        const DiscLocation where = locateWindowsDisc(path);
        switch (where.kind) {
        case DiscKind::DiscText:
            return loadDescription(where.path);
        case DiscKind::VideoTs:
            return loadVideoDisc(folderFiles(where.path), folderDiscName(where.path));
        case DiscKind::Image:
            return loadImage(where.path);
        case DiscKind::None:
            break;
        }
        return false;
    }

    bool loadImage(const std::string& path) {
        std::shared_ptr<ByteReader> image = openWindowsFile(path);
        std::vector<ImageFile> files;
        std::string volume;
        if (image == nullptr || !readVideoTsDirectory(*image, files, &volume)) {
            return false;
        }
        return loadVideoDisc(std::make_shared<ImageFiles>(image, std::move(files)),
                             volume.empty() ? nameOf(path, true) : volume);
    }

    bool loadVideoDisc(std::shared_ptr<DiscFiles> files, const std::string& name) {
        VideoTsDisc disc;
        std::string why;
        if (!disc.open(std::move(files), why)) {
            OutputDebugStringA(("Nuvaro: the disc is refused: " + why + "\n").c_str());
            return false;
        }
        auto choices = std::make_shared<TitleChoices>();
        auto openTitles = std::make_shared<OpenTitles>();
        std::vector<standin::ClipOpener> clips;
        std::vector<std::vector<nuvaro::ChapterPlace>> chapters;
        std::vector<TitleStreams> streams;
        std::vector<VideoAttributes> videos;
        for (size_t t = 0; t < disc.titles().size(); ++t) {
            const Title& title = disc.titles()[t];
            TitlePlayback playback{title, disc.titleBytes(int(t)), disc.unitStarts(int(t))};
            // The first title opens at once: a disc whose first title does not play is refused.
            clips.push_back([playback, choices, openTitles,
                             first = t == 0]() -> std::unique_ptr<standin::MediaSource> {
                std::unique_ptr<TitleClip> clip(new TitleClip(playback, choices, openTitles));
                if (first && !clip->openReader()) {
                    return nullptr;
                }
                return clip;
            });
            std::vector<nuvaro::ChapterPlace> places;
            for (int64_t start : title.chapterStarts) {
                places.push_back({int(t), start});
            }
            chapters.push_back(places);
            TitleStreams named;
            for (size_t a = 0; a < title.audio.size(); ++a) {
                named.audio.push_back(audioStreamName(title.audio[a], int(a)));
            }
            for (size_t s = 0; s < title.subpictures.size(); ++s) {
                named.subtitles.push_back(subpictureStreamName(title.subpictures[s], int(s)));
            }
            streams.push_back(named);
            videos.push_back(title.video);
        }
        std::vector<int> clipTitles;
        for (size_t t = 0; t < clips.size(); ++t) {
            clipTitles.push_back(int(t));
        }
        if (!openClips(clips, clipTitles)) {
            return false;
        }
        map_ = nuvaro::DiscMap(chapters, player_->timeline());
        name_ = name;
        titleNames_.clear();
        streams_ = std::move(streams);
        videos_ = std::move(videos);
        captionNames_.clear();
        choices_ = choices;
        started();
        return true;
    }

    bool loadDescription(const std::string& folder) {
        std::string text;
        std::string error;
        nuvaro::DiscLayout disc;
        if (!readFile(nuvaro::discFilePath(folder, nuvaro::kDiscFileName), text) ||
            !nuvaro::parseDiscText(text, disc, error)) {
            return false;
        }
        std::vector<std::string> files;
        std::vector<int> chapters;
        std::vector<int> clipTitles;
        for (const nuvaro::DiscTitle& title : disc.titles) {
            chapters.push_back(int(title.chapters.size()));
            for (const std::string& chapter : title.chapters) {
                files.push_back(nuvaro::discFilePath(folder, chapter));
                clipTitles.push_back(int(chapters.size()) - 1);
            }
        }
        std::vector<standin::ClipOpener> clips;
        for (const std::string& file : files) {
            clips.push_back([file] { return standin::openMediaSource(file); });
        }
        if (!openClips(clips, clipTitles)) {
            return false;
        }
        map_ = nuvaro::DiscMap(chapters, player_->timeline());
        name_ = disc.name;
        titleNames_.clear();
        for (const nuvaro::DiscTitle& title : disc.titles) {
            titleNames_.push_back(title.name);
        }
        // The chapters' own sound plays for every audio track.
        streams_.assign(disc.titles.size(), TitleStreams{disc.audioTracks, disc.subtitles});
        videos_.clear();
        captionNames_ = disc.subtitles;
        choices_ = std::make_shared<TitleChoices>();
        started();
        return true;
    }

    // Opens the disc's clips in the player; clipTitles: the title of each clip.
    bool openClips(const std::vector<standin::ClipOpener>& clips,
                   const std::vector<int>& clipTitles) {
        {
            // Before the player opens: its worker reports the first clip right after.
            standin::Locked l(mapLock_);
            clipTitles_ = clipTitles;
            reportedTitle_ = -1;
        }
        loaded_ = false;
        return player_->open(window_, clips);
    }

    // A disc is loaded: its first audio track, no subtitles.
    void started() {
        subtitle_ = -1;
        audio_ = 0;
        loaded_ = true;
        updateCaptions();
    }

    int playFrom(int64_t position) {
        player_->hideScreen();
        player_->seek(position);
        return player_->play() ? 1 : 0;
    }

    int currentTitle() { return loaded_ ? map_.titleAt(player_->position()) : -1; }

    const TitleStreams& streamsOf(int title) const {
        static const TitleStreams none;
        return title >= 0 && size_t(title) < streams_.size() ? streams_[size_t(title)] : none;
    }

    // The audio stream the current title plays: the one chosen, or its first when it has fewer.
    int shownAudio() {
        const TitleStreams& streams = streamsOf(currentTitle());
        return size_t(audio_) < streams.audio.size() ? audio_ : streams.audio.empty() ? -1 : 0;
    }

    int shownSubtitle() {
        const TitleStreams& streams = streamsOf(currentTitle());
        return subtitle_ >= 0 && size_t(subtitle_) < streams.subtitles.size() ? subtitle_ : -1;
    }

    int fps() {
        const int period = player_->framePeriodMs();
        return period > 0 ? 1000 / period : 25;
    }

    std::string titleLine(int title) {
        const std::string length = minutesSeconds(map_.titleLength(title));
        if (size_t(title) < titleNames_.size()) {
            return "Title " + std::to_string(title + 1) + ": " + titleNames_[size_t(title)] + " (" +
                   length + ")";
        }
        const int chapters = map_.chapterCount(title);
        return "Title " + std::to_string(title + 1) + " (" + length + ", " +
               std::to_string(chapters) + (chapters == 1 ? " chapter)" : " chapters)");
    }

    // A disc.txt disc's subtitle stream "shows" which title and chapter is playing.
    void updateCaptions() {
        std::vector<std::string> captions;
        for (int t = 0;
             subtitle_ >= 0 && size_t(subtitle_) < captionNames_.size() && t < map_.titleCount();
             ++t) {
            for (int c = 0; c < map_.chapterCount(t); ++c) {
                captions.push_back("[" + captionNames_[size_t(subtitle_)] + "] " +
                                   titleNames_[size_t(t)] + ", chapter " + std::to_string(c + 1));
            }
        }
        player_->setCaptions(captions);
    }

    void onClipShown(int clip) override {
        int title = -1;
        {
            standin::Locked l(mapLock_);
            if (clip >= 0 && size_t(clip) < clipTitles_.size()) {
                title = clipTitles_[size_t(clip)];
            }
            if (title == reportedTitle_) {
                return;
            }
            reportedTitle_ = title;
        }
        if (title >= 0) {
            PostMessageA(window(), DVD_MSG_TITLE_CHANGED, WPARAM(title), 0);
        }
    }

    void onEnded() override { PostMessageA(window(), DVD_MSG_ENDED, 0, 0); }

    HWND window() {
        return static_cast<HWND>(InterlockedCompareExchangePointer(
            reinterpret_cast<void* volatile*>(&window_), nullptr, nullptr));
    }

    HWND window_ = nullptr;
    bool loaded_ = false;
    std::string name_;
    std::vector<std::string> titleNames_;   // a disc.txt disc's; a DVD's titles have numbers
    std::vector<TitleStreams> streams_;     // per title
    std::vector<VideoAttributes> videos_;   // a DVD's titles'
    std::vector<std::string> captionNames_; // a disc.txt disc's subtitles, drawn as captions
    nuvaro::DiscMap map_;
    int subtitle_ = -1;
    int audio_ = 0;
    std::shared_ptr<TitleChoices> choices_ = std::make_shared<TitleChoices>();
    DvdTimeCode current_{};

    standin::CriticalSection mapLock_; // the worker's view of titles
    std::vector<int> clipTitles_;
    int reportedTitle_ = -1;

    // Last, so that it goes first: its worker calls the handlers above until it has stopped.
    standin::MediaPlayerHandle player_;
};

} // namespace

extern "C" {

void CLOSED_EXPORT_CALL createDvd(DvdNavigator** out) {
    if (out == nullptr) {
        return;
    }
    try {
        Navigator* dvd = new (std::nothrow) Navigator;
        if (dvd != nullptr && !dvd->usable()) {
            delete dvd;
            dvd = nullptr;
        }
        *out = dvd;
    } catch (...) {
    }
}

void CLOSED_EXPORT_CALL destroyDvd(DvdNavigator* dvd) {
    try {
        delete static_cast<Navigator*>(dvd);
    } catch (...) {
    }
}

} // extern "C"
