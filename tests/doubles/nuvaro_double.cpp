// Recording double of Nuvaro.dll, the DVD navigator.
#include "closed/DvdNavigator.h"
#include "double_common.h"

// The MSVC-ABI build declares totalTime as the library itself does, returning the time code by
// value; MSVC passes it back through a hidden result pointer, which is what the plug-in's
// explicit-pointer declaration must meet. The mingw builds implement the shared interface.
#if DOUBLE_MSVC_ABI
#define DVD_DOUBLE_BASE
#define DVD_OVERRIDE
#else
#define DVD_DOUBLE_BASE : public DvdNavigator
#define DVD_OVERRIDE override
#endif

namespace {

enum MenuKind { AUDIO_ITEMS = 0, SUBTITLE_ITEMS = 1, TITLE_ITEMS = 2, CHAPTER_ITEMS = 3 };

// Items "<label> <n>" with commands base + index, as many as the script says.
int32_t fillMenu(HMENU menu, MenuKind kind, const char* label, uint32_t commandBase) {
    int32_t count = doubleControl()->dvdMenuItems[kind];
    for (int32_t index = 0; index < count; ++index) {
        char text[32];
        int n = 0;
        while (label[n] != 0 && n < 20) {
            text[n] = label[n];
            ++n;
        }
        text[n++] = ' ';
        int number = index + 1;
        char digits[12];
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (d > 0)
            text[n++] = digits[--d];
        text[n] = 0;
        AppendMenuA(menu, MF_STRING, commandBase + static_cast<uint32_t>(index), text);
    }
    return doubleControl()->result[DOUBLE_DVD_FILL_AUDIO_MENU + kind];
}

uint32_t packed(DvdTimeCode t) {
    return static_cast<uint32_t>(t.hours) | static_cast<uint32_t>(t.minutes) << 8 |
           static_cast<uint32_t>(t.seconds) << 16 | static_cast<uint32_t>(t.frames) << 24;
}

DvdTimeCode fromScript(DoubleTimeCode t) {
    DvdTimeCode result;
    result.hours = t.hours;
    result.minutes = t.minutes;
    result.seconds = t.seconds;
    result.frames = t.frames;
    return result;
}

class DvdDouble final DVD_DOUBLE_BASE {
  public:
    virtual int32_t CLOSED_THISCALL selectSubtitle(int32_t index) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_SELECT_SUBTITLE, this, nullptr, index);
        return DOUBLE_RESULT(DOUBLE_DVD_SELECT_SUBTITLE);
    }
    virtual int32_t CLOSED_THISCALL selectAudio(int32_t index) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_SELECT_AUDIO, this, nullptr, index);
        return DOUBLE_RESULT(DOUBLE_DVD_SELECT_AUDIO);
    }
    virtual int32_t CLOSED_THISCALL fillAudioMenu(HMENU menu) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_FILL_AUDIO_MENU, this, nullptr, (intptr_t)menu);
        return fillMenu(menu, AUDIO_ITEMS, "Audio", DVD_AUDIO_COMMAND_BASE);
    }
    virtual int32_t CLOSED_THISCALL fillSubtitleMenu(HMENU menu) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_FILL_SUBTITLE_MENU, this, nullptr, (intptr_t)menu);
        return fillMenu(menu, SUBTITLE_ITEMS, "Subtitle", DVD_SUBTITLE_COMMAND_BASE);
    }
    virtual int32_t CLOSED_THISCALL fillTitleMenu(HMENU menu) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_FILL_TITLE_MENU, this, nullptr, (intptr_t)menu);
        return fillMenu(menu, TITLE_ITEMS, "Title", DVD_TITLE_COMMAND_BASE);
    }
    virtual int32_t CLOSED_THISCALL fillChapterMenu(HMENU menu, int32_t flags) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_FILL_CHAPTER_MENU, this, nullptr, (intptr_t)menu, flags);
        return fillMenu(menu, CHAPTER_ITEMS, "Chapter", DVD_CHAPTER_COMMAND_BASE);
    }
    virtual int32_t CLOSED_THISCALL getVideoAttributes(DvdVideoAttributes* attributes)
        DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_GET_VIDEO_ATTRIBUTES, this, nullptr, (intptr_t)attributes);
        const DoubleControl* c = doubleControl();
        if (c->dvdWritesAttributes) {
            for (int i = 0; i < 13; ++i)
                attributes->words[i] = c->dvdAttributes[i];
        }
        return c->result[DOUBLE_DVD_GET_VIDEO_ATTRIBUTES];
    }
    // The time code is logged packed: hours in the low byte, then minutes, seconds, frames.
    virtual int32_t CLOSED_THISCALL playAtTime(DvdTimeCode time) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PLAY_AT_TIME, this, nullptr, (intptr_t)packed(time));
        return DOUBLE_RESULT(DOUBLE_DVD_PLAY_AT_TIME);
    }
    virtual int32_t CLOSED_THISCALL playTitle(int32_t index, int32_t flags) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PLAY_TITLE, this, nullptr, index, flags);
        return DOUBLE_RESULT(DOUBLE_DVD_PLAY_TITLE);
    }
    virtual int32_t CLOSED_THISCALL playChapter(int32_t index) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PLAY_CHAPTER, this, nullptr, index);
        return DOUBLE_RESULT(DOUBLE_DVD_PLAY_CHAPTER);
    }
    virtual int32_t CLOSED_THISCALL showTitleMenu() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_SHOW_TITLE_MENU, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_SHOW_TITLE_MENU);
    }
    virtual int32_t CLOSED_THISCALL showRootMenu() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_SHOW_ROOT_MENU, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_SHOW_ROOT_MENU);
    }
    virtual int32_t CLOSED_THISCALL pause() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PAUSE, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_PAUSE);
    }
    virtual int32_t CLOSED_THISCALL previousChapter() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PREVIOUS_CHAPTER, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_PREVIOUS_CHAPTER);
    }
    virtual int32_t CLOSED_THISCALL nextChapter() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_NEXT_CHAPTER, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_NEXT_CHAPTER);
    }
    virtual int32_t CLOSED_THISCALL init(HWND window) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_INIT, this, nullptr, (intptr_t)window);
        doubleControl()->dvdWindow = window;
        return DOUBLE_RESULT(DOUBLE_DVD_INIT);
    }
    virtual int32_t CLOSED_THISCALL setPath(const char* path) DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_SET_PATH, this, path, (intptr_t)path);
        return DOUBLE_RESULT(DOUBLE_DVD_SET_PATH);
    }
    virtual DvdTimeCode* CLOSED_THISCALL currentTime() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_CURRENT_TIME, this, nullptr);
        current = fromScript(doubleControl()->dvdCurrentTime);
        return &current;
    }
#if DOUBLE_MSVC_ABI
    virtual DvdTimeCode CLOSED_THISCALL totalTime() {
        DOUBLE_ENTER(DOUBLE_DVD_TOTAL_TIME, this, nullptr);
        return fromScript(doubleControl()->dvdTotalTime);
    }
#else
    virtual DvdTimeCode* CLOSED_THISCALL totalTime(DvdTimeCode* result) override {
        DOUBLE_ENTER(DOUBLE_DVD_TOTAL_TIME, this, nullptr, (intptr_t)result);
        *result = fromScript(doubleControl()->dvdTotalTime);
        return result;
    }
#endif
    virtual int32_t CLOSED_THISCALL play() DVD_OVERRIDE {
        DOUBLE_ENTER(DOUBLE_DVD_PLAY, this, nullptr);
        return DOUBLE_RESULT(DOUBLE_DVD_PLAY);
    }

  private:
    DvdTimeCode current{};
};

// Objects handed out in turn, so that a test can tell a new one from the old, and a released
// one comes back late.
DvdDouble navigators[DOUBLE_POOL_SIZE];
int next;

} // namespace

extern "C" void CLOSED_EXPORT_CALL createDvd(DvdNavigator** out) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_CREATE_DVD, nullptr, nullptr, (intptr_t)out);
    if (doubleControl()->dvdCreated) {
        *out = reinterpret_cast<DvdNavigator*>(doubleNextObject(navigators, next));
        doubleNoteMade(sequence, *out);
    }
}

extern "C" void CLOSED_EXPORT_CALL destroyDvd(DvdNavigator* dvd) {
    DOUBLE_ENTER_AT(sequence, DOUBLE_DESTROY_DVD, nullptr, nullptr, (intptr_t)dvd);
    doubleNoteReleased(sequence, dvd);
}

// Test control: delivers a navigator message to the window given to init, now.
extern "C" intptr_t DOUBLE_CDECL doubleDvdSend(uint32_t message, int32_t post) {
    return doubleSendToDvdWindow(message, post, 0, 0);
}
