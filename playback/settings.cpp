#include "playback/settings.h"

#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"
#include "playback/levels.h"
#include "plugin/closed_libraries.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "qarnvod.h"

namespace {

bool fileOpenInEngine() {
    return player.engine && player.mediaOpen;
}

void checkMenuItem(UINT command, bool checked) {
    if (player.contextMenu) {
        CheckMenuItem(player.contextMenu, command,
                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void sendPictureLevel(int32_t code, int32_t level) {
    player.engine->control(code, level, 0);
}

} // namespace

void setVolume(int32_t first, int32_t second) {
    if (fileOpenInEngine()) {
        player.engine->control(ENGINE_VOLUME, engineVolume(first), engineVolume(second));
    }
}

uint32_t getWaveVolume(int32_t* param1, int32_t* param2) {
    if (!player.mixer || !player.mixerReady) {
        return 0;
    }
    // The slots are the low halves of the command's own parameters (x86 is little-endian): a
    // value the mixer does not write keeps what the host passed.
    uint16_t* first = reinterpret_cast<uint16_t*>(param2);
    uint16_t* second = reinterpret_cast<uint16_t*>(param1);
    player.mixer->getVolume(0, MIXER_WAVE_OUT, first, second);
    return packWaveVolume(*first, *second);
}

// After a call into the mixer, the engine or the channel switch, a setting goes on only while
// the host has not stopped, replaced or torn down what is open meanwhile.

void setMute(int32_t on) {
    if (player.mixer && player.mixerReady) {
        StillCurrent current(player.fileGeneration);
        player.mixer->setMute(0, MIXER_SPEAKERS, on);
        if (!current) {
            return;
        }
    }
    player.muted = on;
    checkMenuItem(VOD_MENU_MUTE, on != 0);
}

void setChannel(int32_t mode) {
    if (!player.engine) {
        return;
    }
    StillCurrent current(player.fileGeneration);
    callSetChannelMode(mode);
    if (current && player.contextMenu) {
        for (UINT item = VOD_MENU_CHANNEL_LEFT; item <= VOD_MENU_CHANNEL_MIXED; ++item) {
            checkMenuItem(item, false);
        }
        if (static_cast<uint32_t>(mode) <= 3) {
            checkMenuItem(VOD_MENU_CHANNEL_LEFT + static_cast<UINT>(mode), true);
        }
    }
}

void setPictureLevel52(int32_t value) {
    if (fileOpenInEngine()) {
        player.pictureLevel52 = pictureLevel(value);
        sendPictureLevel(ENGINE_PICTURE_52, player.pictureLevel52);
    }
}

void setPictureLevel53(int32_t value) {
    // Unlike 52 and 54, level 53 is stored even when nothing is open to send it to.
    player.pictureLevel53 = static_cast<int32_t>(static_cast<uint32_t>(value) - 128u);
    if (fileOpenInEngine()) {
        player.pictureLevel53 = pictureLevel(value);
        sendPictureLevel(ENGINE_PICTURE_53, player.pictureLevel53);
    }
}

void setPictureLevel54(int32_t value) {
    if (fileOpenInEngine()) {
        player.pictureLevel54 = pictureLevel(value);
        sendPictureLevel(ENGINE_PICTURE_54, player.pictureLevel54);
    }
}

void setTimeDisplay(int32_t on) {
    if (!player.engine) {
        return;
    }
    StillCurrent current(player.fileGeneration);
    player.timeDisplay = on;
    player.engine->control(ENGINE_TIME_DISPLAY, on, 1);
    if (!current) {
        return;
    }
    checkMenuItem(VOD_MENU_TIME_DISPLAY, player.timeDisplay != 0);
}

bool queryEngine44(int32_t* result) {
    if (!player.engine) {
        return false;
    }
    *result = player.engine->control(ENGINE_QUERY_44, 0, 0);
    return true;
}

void engineControl5(int32_t value) {
    if (player.engine) {
        player.engine->control(ENGINE_CONTROL_5, value, 0);
    }
}
