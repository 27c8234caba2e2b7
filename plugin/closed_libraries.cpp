/*
 * Each wrapper reduces a library export to a bare address and its argument, if it takes one, to a
 * machine word, and leaves the call itself to callPlainExport.
 */
#include "plugin/closed_libraries.h"

#include "closed/ChannelSwitch.h"
#include "closed/DvdNavigator.h"
#include "closed/FileAccessHook.h"
#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"
#include "plugin/plain_call.h"

namespace {

// Takes an export of any signature; the cast drops that type, so the compiler no longer checks the
// arguments against it.
template <class Function> const void* address(Function* function) {
    return reinterpret_cast<const void*>(function);
}

uintptr_t word(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

} // namespace

void callCreateEngine(PlaybackEngine** out) {
    callPlainExport(address(&createEngine), word(out));
}
void callDestroyEngine(PlaybackEngine* e) {
    callPlainExport(address(&destroyEngine), word(e));
}
void callCreateMixer(MixerControl** out) {
    callPlainExport(address(&createMixer), word(out));
}
void callDestroyMixer(MixerControl* m) {
    callPlainExport(address(&destroyMixer), word(m));
}
void callCreateDvd(DvdNavigator** out) {
    callPlainExport(address(&createDvd), word(out));
}
void callDestroyDvd(DvdNavigator* dvd) {
    callPlainExport(address(&destroyDvd), word(dvd));
}
void callSetChannelMode(int32_t mode) {
    // The conversion keeps a negative mode's sign bits at any word width: -1 becomes a word of all
    // ones.
    callPlainExport(address(&setChannelMode), static_cast<uintptr_t>(mode));
}
void callInstallHook() {
    callPlainExport(address(&installHook));
}
void callRemoveHook() {
    callPlainExport(address(&removeHook));
}
