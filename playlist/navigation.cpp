/*
 * Moves the current index through the playlist, either opening the entry it lands on or just
 * handing back its text. The moves that open set the index first and then share one stop, open and
 * layout sequence, which reads the index from the player record. The peeks leave the index moved,
 * so a later step starts from there.
 */
#include "playlist/navigation.h"

#include "playback/open.h"
#include "playback/transport.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"
#include "video/video_window.h"

namespace {

// Index comparisons with lastIndex are unsigned; tests for a value below 0 are signed.
bool beyondLast(int32_t index) {
    return static_cast<uint32_t>(index) > static_cast<uint32_t>(player.lastIndex);
}

// A move stops what is open and opens the entry: work of its own, which supersedes whatever
// was under way.
void openCurrentEntry() {
    supersedeSession();
    // Taken after the generation has moved on, so this move's own step does not count; a newer one
    // during the stop or the open ends the move early.
    StillCurrent current(player.fileGeneration);
    stopMedia();
    if (!current) {
        return;
    }
    openMedia(player.playlist.at(player.currentIndex), 1);
    if (!current) {
        return;
    }
    layoutVideo(player.barReserve);
}

} // namespace

int nextEntry() {
    ++player.currentIndex;
    if (beyondLast(player.currentIndex)) {
        if (!player.loopPlaylist) {
            player.currentIndex = player.lastIndex;
            return 0;
        }
        // With lastIndex 2, a step from 2 gives 3, which wraps to 0.
        player.currentIndex = 0;
    }
    openCurrentEntry();
    return 1;
}

int previousEntry() {
    --player.currentIndex;
    if (player.currentIndex < 0) {
        if (!player.loopPlaylist) {
            player.currentIndex = 0;
            return 0;
        }
        player.currentIndex = player.lastIndex;
    }
    openCurrentEntry();
    return 1;
}

void selectEntry(int32_t index) {
    if (player.selectionLock || beyondLast(index) || index < 0) {
        return;
    }
    player.currentIndex = index;
    openCurrentEntry();
}

char* peekNext() {
    ++player.currentIndex;
    if (beyondLast(player.currentIndex)) {
        // Loop mode is not consulted here: the index goes back to the last entry.
        player.currentIndex = player.lastIndex;
        return nullptr;
    }
    return player.playlist.at(player.currentIndex);
}

char* peekPrevious() {
    --player.currentIndex;
    if (player.currentIndex < 0) {
        player.currentIndex = 0;
        return nullptr;
    }
    return player.playlist.at(player.currentIndex);
}
