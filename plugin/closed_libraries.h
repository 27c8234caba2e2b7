// The plain exports of the five closed libraries, called through callPlainExport.
#pragma once

#include <stdint.h>

class PlaybackEngine;
class MixerControl;
class DvdNavigator;

void callCreateEngine(PlaybackEngine** out);
void callDestroyEngine(PlaybackEngine* engine);
void callCreateMixer(MixerControl** out);
void callDestroyMixer(MixerControl* mixer);
void callCreateDvd(DvdNavigator** out);
void callDestroyDvd(DvdNavigator* dvd);
void callSetChannelMode(int32_t mode);
void callInstallHook();
void callRemoveHook();
