#include "qarnvod.h"
#include "closed/PlaybackEngine.h"
extern "C" int VOD_CDECL vodHandleCommand(void*, int command, int, int) {
    if (command == 1) { PlaybackEngine* e = nullptr; createEngine(&e); }
    return 1;
}
