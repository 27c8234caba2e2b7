// Nuvaro.dll: the DVD navigator. Exports by ordinal only:
//   1 createDvd(DvdNavigator** out)  fills *out, or leaves it null
//   2 destroyDvd(DvdNavigator* dvd)
// It renders into the window given to init and sends that window DVD_MSG_TITLE_CHANGED when the
// current title's information changes and DVD_MSG_ENDED when playback has ended.
#pragma once

#include "closed_abi.h"
#include "dvd_types.h"

#include <windows.h>

enum : UINT {
    DVD_MSG_TITLE_CHANGED = 4135,
    DVD_MSG_ENDED = 4136,
};

// Menu command bases: the fill operations add one item per entry with base + index.
enum : UINT {
    DVD_TITLE_COMMAND_BASE = 40018,
    DVD_CHAPTER_COMMAND_BASE = 41019,
    DVD_SUBTITLE_COMMAND_BASE = 42020,
    DVD_AUDIO_COMMAND_BASE = 43021,
};

class DvdNavigator {
  public:
    virtual int32_t CLOSED_THISCALL selectSubtitle(int32_t index) = 0;
    virtual int32_t CLOSED_THISCALL selectAudio(int32_t index) = 0;
    virtual int32_t CLOSED_THISCALL fillAudioMenu(HMENU menu) = 0;
    virtual int32_t CLOSED_THISCALL fillSubtitleMenu(HMENU menu) = 0;
    virtual int32_t CLOSED_THISCALL fillTitleMenu(HMENU menu) = 0;
    virtual int32_t CLOSED_THISCALL fillChapterMenu(HMENU menu, int32_t flags) = 0;
    // Low 8 bits of the result non-zero when filled.
    virtual int32_t CLOSED_THISCALL getVideoAttributes(DvdVideoAttributes* attributes) = 0;
    virtual int32_t CLOSED_THISCALL playAtTime(DvdTimeCode time) = 0;
    virtual int32_t CLOSED_THISCALL playTitle(int32_t index, int32_t flags) = 0;
    virtual int32_t CLOSED_THISCALL playChapter(int32_t index) = 0;
    virtual int32_t CLOSED_THISCALL showTitleMenu() = 0;
    virtual int32_t CLOSED_THISCALL showRootMenu() = 0;
    virtual int32_t CLOSED_THISCALL pause() = 0;
    virtual int32_t CLOSED_THISCALL previousChapter() = 0;
    virtual int32_t CLOSED_THISCALL nextChapter() = 0;
    // Low 8 bits of the result non-zero when ready.
    virtual int32_t CLOSED_THISCALL init(HWND window) = 0;
    virtual int32_t CLOSED_THISCALL setPath(const char* path) = 0;
    // The current time code, owned by the navigator; read it at once.
    virtual DvdTimeCode* CLOSED_THISCALL currentTime() = 0;
    // The current title's length. The library returns the 4-byte record by value, which MSVC
    // does through a hidden result pointer (pushed as the first stack argument and returned in
    // EAX); declaring that pointer keeps this slot's stack right under every compiler.
    virtual DvdTimeCode* CLOSED_THISCALL totalTime(DvdTimeCode* result) = 0;
    virtual int32_t CLOSED_THISCALL play() = 0;
};

extern "C" {
void CLOSED_EXPORT_CALL createDvd(DvdNavigator** out);
void CLOSED_EXPORT_CALL destroyDvd(DvdNavigator* dvd);
}
