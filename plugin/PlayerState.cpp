/*
 * Holds the one player record and advances the counters by which running work can tell it was
 * superseded.
 */
#include "plugin/PlayerState.h"

PlayerState player;

// The playlist, its index and the generations keep their values.
void resetPlaybackState() {
    player.timeDisplay = 1;
    player.selectionLock = 0;
    player.dvdOpen = 0;
    player.rangeMode = 0;
    player.fullScreen = 0;
    player.hasVideo = 0;
    player.mediaOpen = 0;
    player.playing = 0;
    player.durationSec = 0;
    player.durationMs = 0;
    player.videoWidth = 0;
    player.videoHeight = 0;
    player.rangeStart = 0;
    player.rangeEnd = 0;
}

void supersedeFile() {
    ++player.fileGeneration;
}

void supersedeSession() {
    ++player.fileGeneration;
    ++player.dvdGeneration;
}
