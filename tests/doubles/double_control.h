/*
 * double_control.h - the control block shared by the five recording test doubles and the tests.
 *
 * One block per test process, owned by the test. Right after loading each double the test hands
 * it the block's address through the double's control export (ordinal DOUBLE_ORDINAL_ATTACH);
 * all five then read their script from it and append every call to its one log. A double that
 * was never attached uses a private block with the defaults.
 *
 * Plain C and plain data only: the doubles are built with mingw and with an MSVC-ABI compiler
 * without a C runtime, and the tests read the block directly.
 */
#ifndef DOUBLE_CONTROL_H
#define DOUBLE_CONTROL_H

#include <stdint.h>

#if defined(_WIN32)
#define DOUBLE_CDECL __cdecl
#else
#define DOUBLE_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum DoubleLibrary {
    DOUBLE_BRASTEL = 0,
    DOUBLE_VELUNOR = 1,
    DOUBLE_TAMSIC = 2,
    DOUBLE_NUVARO = 3,
    DOUBLE_TRESK = 4,
    DOUBLE_LIBRARY_COUNT = 5
};

/* Every operation of every double: the plain exports and the interface operations, the latter in
 * interface order. */
enum DoubleOp {
    DOUBLE_OP_NONE = -1,
    /* Brastel.dll */
    DOUBLE_CREATE_ENGINE = 0,
    DOUBLE_DESTROY_ENGINE,
    DOUBLE_ENGINE_INIT,
    DOUBLE_ENGINE_OPEN,
    DOUBLE_ENGINE_PLAY,
    DOUBLE_ENGINE_PAUSE,
    DOUBLE_ENGINE_CLOSE,
    DOUBLE_ENGINE_POSITION,
    DOUBLE_ENGINE_SNAPSHOT,
    DOUBLE_ENGINE_CONTROL,
    /* Velunor.dll */
    DOUBLE_CREATE_MIXER,
    DOUBLE_DESTROY_MIXER,
    DOUBLE_MIXER_INIT,
    DOUBLE_MIXER_GET_VOLUME,
    DOUBLE_MIXER_SET_MUTE,
    /* Tamsic.dll */
    DOUBLE_INSTALL_HOOK,
    DOUBLE_REMOVE_HOOK,
    /* Nuvaro.dll */
    DOUBLE_CREATE_DVD,
    DOUBLE_DESTROY_DVD,
    DOUBLE_DVD_SELECT_SUBTITLE,
    DOUBLE_DVD_SELECT_AUDIO,
    DOUBLE_DVD_FILL_AUDIO_MENU,
    DOUBLE_DVD_FILL_SUBTITLE_MENU,
    DOUBLE_DVD_FILL_TITLE_MENU,
    DOUBLE_DVD_FILL_CHAPTER_MENU,
    DOUBLE_DVD_GET_VIDEO_ATTRIBUTES,
    DOUBLE_DVD_PLAY_AT_TIME,
    DOUBLE_DVD_PLAY_TITLE,
    DOUBLE_DVD_PLAY_CHAPTER,
    DOUBLE_DVD_SHOW_TITLE_MENU,
    DOUBLE_DVD_SHOW_ROOT_MENU,
    DOUBLE_DVD_PAUSE,
    DOUBLE_DVD_PREVIOUS_CHAPTER,
    DOUBLE_DVD_NEXT_CHAPTER,
    DOUBLE_DVD_INIT,
    DOUBLE_DVD_SET_PATH,
    DOUBLE_DVD_CURRENT_TIME,
    DOUBLE_DVD_TOTAL_TIME,
    DOUBLE_DVD_PLAY,
    /* Tresk.dll */
    DOUBLE_SET_CHANNEL_MODE,
    DOUBLE_OP_COUNT
};

/* "Library.operation", e.g. "Brastel.open"; "?" for a code outside the table. */
static inline const char* double_op_name(int op) {
    static const char* const names[DOUBLE_OP_COUNT] = {"Brastel.createEngine",
                                                       "Brastel.destroyEngine",
                                                       "Brastel.init",
                                                       "Brastel.open",
                                                       "Brastel.play",
                                                       "Brastel.pause",
                                                       "Brastel.close",
                                                       "Brastel.position",
                                                       "Brastel.snapshot",
                                                       "Brastel.control",
                                                       "Velunor.createMixer",
                                                       "Velunor.destroyMixer",
                                                       "Velunor.init",
                                                       "Velunor.getVolume",
                                                       "Velunor.setMute",
                                                       "Tamsic.installHook",
                                                       "Tamsic.removeHook",
                                                       "Nuvaro.createDvd",
                                                       "Nuvaro.destroyDvd",
                                                       "Nuvaro.selectSubtitle",
                                                       "Nuvaro.selectAudio",
                                                       "Nuvaro.fillAudioMenu",
                                                       "Nuvaro.fillSubtitleMenu",
                                                       "Nuvaro.fillTitleMenu",
                                                       "Nuvaro.fillChapterMenu",
                                                       "Nuvaro.getVideoAttributes",
                                                       "Nuvaro.playAtTime",
                                                       "Nuvaro.playTitle",
                                                       "Nuvaro.playChapter",
                                                       "Nuvaro.showTitleMenu",
                                                       "Nuvaro.showRootMenu",
                                                       "Nuvaro.pause",
                                                       "Nuvaro.previousChapter",
                                                       "Nuvaro.nextChapter",
                                                       "Nuvaro.init",
                                                       "Nuvaro.setPath",
                                                       "Nuvaro.currentTime",
                                                       "Nuvaro.totalTime",
                                                       "Nuvaro.play",
                                                       "Tresk.setChannelMode"};
    return op >= 0 && op < DOUBLE_OP_COUNT ? names[op] : "?";
}

static inline int double_op_library(int op) {
    if (op < DOUBLE_CREATE_MIXER)
        return DOUBLE_BRASTEL;
    if (op < DOUBLE_INSTALL_HOOK)
        return DOUBLE_VELUNOR;
    if (op < DOUBLE_CREATE_DVD)
        return DOUBLE_TAMSIC;
    if (op < DOUBLE_SET_CHANNEL_MODE)
        return DOUBLE_NUVARO;
    return DOUBLE_TRESK;
}

/* Control exports, cdecl in every build, by ordinal only. */
#define DOUBLE_ORDINAL_ATTACH 100 /* every double: void attach(DoubleControl*) */
#define DOUBLE_ORDINAL_DVD_SEND                                                                    \
    101 /* Nuvaro only: intptr_t send(uint32_t message, int32_t post)                              \
         */

#define DOUBLE_MAX_CALLS 4096
#define DOUBLE_MAX_ARGS 5
#define DOUBLE_TEXT_SIZE 600 /* longer texts are cut; entries are at most 511 characters */
#define DOUBLE_OPEN_RESULTS 8
#define DOUBLE_MESSAGES 8
/* Engines, mixers and navigators: each double hands out its own in turn. */
#define DOUBLE_POOL_SIZE 64
#define DOUBLE_MAX_OBJECTS (3 * DOUBLE_POOL_SIZE)

/* One call as the double saw it. */
typedef struct DoubleCall {
    int32_t op;         /* DoubleOp */
    int32_t library;    /* DoubleLibrary */
    int32_t sequence;   /* index in the log */
    int32_t callNumber; /* 1 for the first call of this op since the last reset */
    int32_t argCount;
    intptr_t args[DOUBLE_MAX_ARGS]; /* the arguments as 32-bit values (pointers as addresses) */
    void* self;                     /* `this` of an interface operation, 0 for a plain export */
    void* made;                     /* createEngine, createMixer, createDvd: what they handed out */
    int32_t raised;                 /* the script made this call raise its fault */
    int32_t notAlive; /* asked of an engine, mixer or navigator that is not alive (released
                         before, or never made): `self`, or the object a release names */
    uintptr_t stack;  /* stack pointer at entry: the address of the return address */
    int32_t hasText;  /* the text argument was not null */
    char text[DOUBLE_TEXT_SIZE]; /* copy of the text argument (open's path, setPath's path) */
} DoubleCall;

enum DoubleFaultKind {
    DOUBLE_FAULT_NONE = 0,
    DOUBLE_FAULT_MSVC_THROW = 1,      /* RaiseException(0xE06D7363, NONCONTINUABLE, 3, ...) */
    DOUBLE_FAULT_ACCESS_VIOLATION = 2 /* a write to address 0 */
};

typedef struct DoubleFault {
    int32_t kind;   /* DoubleFaultKind */
    int32_t onCall; /* 0: every call; n: only the n-th call of the op */
} DoubleFault;

/* A window message that a double delivers from inside one of its operations. */
typedef struct DoubleMessage {
    int32_t op;     /* DoubleOp, DOUBLE_OP_NONE for an unused slot */
    int32_t onCall; /* 0: every call; n: only the n-th call of the op */
    uint32_t message;
    int32_t post; /* 0: SendMessage, non-zero: PostMessage */
    void* window; /* 0: the window last given to the DVD navigator's init */
    intptr_t wParam;
    intptr_t lParam;
} DoubleMessage;

/* An object a create handed out; alive until its release. */
typedef struct DoubleObject {
    const void* object;
    int32_t alive;
} DoubleObject;

/* Called at the start of the chosen operation, after the call was logged. */
typedef void(DOUBLE_CDECL* DoubleHookFn)(void* context, const DoubleCall* call);

typedef struct DoubleOpenResult {
    char path[DOUBLE_TEXT_SIZE]; /* exact text given to engine.open */
    int32_t result;
} DoubleOpenResult;

typedef struct DoubleTimeCode {
    uint8_t hours, minutes, seconds, frames;
} DoubleTimeCode;

typedef struct DoubleControl {
    /* ---- Script ---- */
    /* Result of every operation that returns one, unless a field below decides it. */
    int32_t result[DOUBLE_OP_COUNT];
    DoubleFault fault[DOUBLE_OP_COUNT];

    /* Brastel.dll */
    int32_t engineCreated;                             /* createEngine fills its reference */
    DoubleOpenResult openResults[DOUBLE_OPEN_RESULTS]; /* first match wins, else result[OPEN] */
    int32_t lengthMs;                                  /* control 19 */
    int32_t writePictureSize;                          /* control 22 writes the two values */
    int32_t pictureWidth, pictureHeight;
    int32_t atEnd;       /* control 32 */
    int32_t query44;     /* control 44 */
    int32_t positionMs;  /* position(..., 1) */
    int32_t setSnapshot; /* snapshot sets its picture reference */
    void* snapshotPicture;

    /* Velunor.dll */
    int32_t mixerPresent; /* createMixer fills its reference */
    int32_t mixerWritesFirst, mixerWritesSecond;
    uint16_t mixerFirst, mixerSecond;

    /* Nuvaro.dll */
    int32_t dvdCreated; /* createDvd fills its reference */
    int32_t dvdWritesAttributes;
    uint32_t dvdAttributes[13];
    DoubleTimeCode dvdCurrentTime;
    DoubleTimeCode dvdTotalTime;
    /* Items each fill operation appends: audio, subtitle, title, chapter. */
    int32_t dvdMenuItems[4];

    DoubleMessage messages[DOUBLE_MESSAGES];

    DoubleHookFn hook;
    void* hookContext;
    int32_t hookOp;     /* DoubleOp, DOUBLE_OP_NONE for none */
    int32_t hookOnCall; /* 0: every call; n: only the n-th call */

    /* ---- Observed ---- */
    void* dvdWindow; /* window given to the DVD navigator's last init */
    /* The scripted fault being raised now: set right before the raise. Whoever sees it caught
     * (the plug-in's guards tell the rig, plugin/guard_watch.h) clears it; a fault caught that
     * is not this one is a fault nobody raised on purpose. */
    int32_t raising;
    int32_t raisingOp;     /* DoubleOp */
    uint32_t raisingCode;  /* 0xE06D7363 or 0xC0000005 */
    uintptr_t raisingData; /* the object thrown, or the address the access violation wrote */
    int32_t callCount[DOUBLE_OP_COUNT];
    int32_t logCount;   /* entries in log */
    int32_t logDropped; /* calls not logged because the log was full */
    DoubleCall log[DOUBLE_MAX_CALLS];

    /* ---- Objects, kept by double_control_reset ----
     * Every object the creates handed out, and whether it is alive. The plug-in may hold one
     * across a reset of the script; double_control_forget_objects forgets them all, for a
     * plug-in unloaded with whatever it held, or doubles loaded afresh. */
    DoubleObject objects[DOUBLE_MAX_OBJECTS];
    int32_t notAliveCalls; /* calls asked of an object not alive (the log says which) */
} DoubleControl;

/* Forgets every call; keeps the script. */
static inline void double_control_clear_log(DoubleControl* c) {
    int i;
    for (i = 0; i < DOUBLE_OP_COUNT; ++i)
        c->callCount[i] = 0;
    c->logCount = 0;
    c->logDropped = 0;
}

/* Forgets every object handed out and every call on one that was not alive. */
static inline void double_control_forget_objects(DoubleControl* c) {
    int i;
    for (i = 0; i < DOUBLE_MAX_OBJECTS; ++i) {
        c->objects[i].object = 0;
        c->objects[i].alive = 0;
    }
    c->notAliveCalls = 0;
}

/* The defaults: a 640 x 480 file of 60 s opens and plays; mixer and DVD navigator work, the
 * disc shows 720 x 576 for one hour. */
static inline void double_control_reset(DoubleControl* c) {
    int i;
    volatile unsigned char* bytes = (volatile unsigned char*)c;
    /* Only the script and the counters: the log entries are overwritten as they are used. */
    for (i = 0; i < (int)((char*)&c->log[0] - (char*)c); ++i)
        bytes[i] = 0;
    for (i = 0; i < DOUBLE_OP_COUNT; ++i)
        c->result[i] = 1;
    c->result[DOUBLE_ENGINE_CONTROL] = 0;
    c->engineCreated = 1;
    c->lengthMs = 60000;
    c->writePictureSize = 1;
    c->pictureWidth = 640;
    c->pictureHeight = 480;
    c->mixerPresent = 1;
    c->mixerWritesFirst = 1;
    c->mixerWritesSecond = 1;
    c->mixerFirst = 0x4000;
    c->mixerSecond = 0xC000;
    c->dvdCreated = 1;
    c->dvdWritesAttributes = 1;
    c->dvdAttributes[9] = 720;
    c->dvdAttributes[10] = 576;
    c->dvdTotalTime.hours = 1;
    c->dvdMenuItems[0] = 2;
    c->dvdMenuItems[1] = 2;
    c->dvdMenuItems[2] = 2;
    c->dvdMenuItems[3] = 3;
    for (i = 0; i < DOUBLE_MESSAGES; ++i)
        c->messages[i].op = DOUBLE_OP_NONE;
    c->hookOp = DOUBLE_OP_NONE;
}

#ifdef __cplusplus
}
#endif

#endif /* DOUBLE_CONTROL_H */
