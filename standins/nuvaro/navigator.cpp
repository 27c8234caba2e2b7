// Nuvaro.dll stand-in: the DVD navigator. A disc is a folder with disc.txt (README.md); all its
// chapters play back to back in one MediaPlayer, so chapters follow each other without a gap
// and the whole disc has one clock. Titles are stretches of that timeline.
//
// Threading: the operations run on the host's thread. The player's worker tells this object
// when the shown chapter changes and when the disc ends; those handlers only read the title
// table (under its own short lock) and post DVD_MSG_TITLE_CHANGED / DVD_MSG_ENDED to the window
// given to init.
#include "DvdNavigator.h"

#include "disc_layout.h"
#include "disc_map.h"
#include "media/library_links.h"
#include "media/player/media_player.h"
#include "media/picture/media_text.h"

#include <fstream>
#include <new>
#include <sstream>

namespace {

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
            return path != nullptr && load(discFolder(path)) ? 1 : 0;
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
        screen.heading = disc_.name + " - Titles";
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
        standin::TextScreen screen;
        screen.heading = disc_.name;
        screen.items.push_back("Play");
        screen.items.push_back("Titles (" + std::to_string(map_.titleCount()) + ")");
        screen.items.push_back("Audio: " + trackName(disc_.audioTracks, audio_));
        screen.items.push_back("Subtitles: " + trackName(disc_.subtitles, subtitle_));
        screen.highlighted = 0;
        screen.footer = "Root menu";
        player_->pause();
        player_->showScreen(screen);
        return 1;
    }

    int32_t CLOSED_THISCALL selectSubtitle(int32_t index) override {
        if (index < 0 || size_t(index) >= disc_.subtitles.size()) {
            return 0;
        }
        // Choosing the stream on show again turns subtitles off.
        subtitle_ = index == subtitle_ ? -1 : index;
        updateCaptions();
        player_->setNotice("Subtitles: " + trackName(disc_.subtitles, subtitle_), kNoticeMs);
        return 1;
    }

    int32_t CLOSED_THISCALL selectAudio(int32_t index) override {
        if (index < 0 || size_t(index) >= disc_.audioTracks.size()) {
            return 0;
        }
        audio_ = index;
        player_->setNotice("Audio: " + disc_.audioTracks[size_t(index)], kNoticeMs);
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
        return fillMenu(menu, DVD_SUBTITLE_COMMAND_BASE, disc_.subtitles, subtitle_);
    }

    int32_t CLOSED_THISCALL fillAudioMenu(HMENU menu) override {
        return fillMenu(menu, DVD_AUDIO_COMMAND_BASE, disc_.audioTracks, audio_);
    }

    int32_t CLOSED_THISCALL getVideoAttributes(DvdVideoAttributes* attributes) override {
        int32_t width = 0;
        int32_t height = 0;
        player_->pictureSize(width, height);
        if (attributes == nullptr || !loaded_ || width <= 0 || height <= 0) {
            return 0;
        }
        *attributes = DvdVideoAttributes{};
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
    static std::string discFolder(const char* path) { return nuvaro::discFolderOf(path); }

    static std::string trackName(const std::vector<std::string>& names, int index) {
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : "Off";
    }

    bool load(const std::string& folder) {
        std::string text;
        std::string error;
        nuvaro::DiscLayout disc;
        if (!readFile(nuvaro::discFilePath(folder, nuvaro::kDiscFileName), text) ||
            !nuvaro::parseDiscText(text, disc, error)) {
            return false;
        }
        std::vector<std::string> files;
        std::vector<int> chapters;
        for (const nuvaro::DiscTitle& title : disc.titles) {
            chapters.push_back(int(title.chapters.size()));
            for (const std::string& chapter : title.chapters) {
                files.push_back(nuvaro::discFilePath(folder, chapter));
            }
        }
        {
            // Before the player opens: its worker reports the first chapter right after.
            standin::Locked l(mapLock_);
            clipTitles_.clear();
            for (size_t t = 0; t < chapters.size(); ++t) {
                clipTitles_.insert(clipTitles_.end(), size_t(chapters[t]), int(t));
            }
            reportedTitle_ = -1;
        }
        loaded_ = false;
        if (!player_->open(window_, files)) {
            return false;
        }
        disc_ = disc;
        map_ = nuvaro::DiscMap(chapters, player_->timeline());
        subtitle_ = -1;
        audio_ = 0;
        loaded_ = true;
        updateCaptions();
        return true;
    }

    int playFrom(int64_t position) {
        player_->hideScreen();
        player_->seek(position);
        return player_->play() ? 1 : 0;
    }

    int currentTitle() { return loaded_ ? map_.titleAt(player_->position()) : -1; }

    int fps() {
        const int period = player_->framePeriodMs();
        return period > 0 ? 1000 / period : 25;
    }

    std::string titleLine(int title) {
        return "Title " + std::to_string(title + 1) + ": " + disc_.titles[size_t(title)].name +
               " (" + minutesSeconds(map_.titleLength(title)) + ")";
    }

    // The subtitle stream "shows" which title and chapter is playing.
    void updateCaptions() {
        std::vector<std::string> captions;
        for (int t = 0; subtitle_ >= 0 && t < map_.titleCount(); ++t) {
            for (int c = 0; c < map_.chapterCount(t); ++c) {
                captions.push_back("[" + disc_.subtitles[size_t(subtitle_)] + "] " +
                                   disc_.titles[size_t(t)].name + ", chapter " +
                                   std::to_string(c + 1));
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
    nuvaro::DiscLayout disc_;
    nuvaro::DiscMap map_;
    int subtitle_ = -1;
    int audio_ = 0;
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
