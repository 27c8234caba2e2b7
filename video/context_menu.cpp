/*
 * Builds and shows the video window's right-click menu and carries out the commands whose
 * identifiers encode a number. loadContextMenu must run first, since it stores the menu handles in
 * the shared player state that the other functions use. Each showing refills the segment submenu
 * from the playlist, giving every item a base plus its index as identifier. runRangedCommand later
 * subtracts the base to get the index back.
 */
#include "video/context_menu.h"

#include "dvd/dvd_mode.h"
#include "playlist/navigation.h"
#include "plugin/PlayerState.h"
#include "qarnvod.h"
#include "video/segment_labels.h"

#include <stdio.h>

namespace {

// GetSubMenu counts from 0 and includes separators, so these positions must follow any change to
// the menu resource.
constexpr int kDvdNavigationPosition = 9;
constexpr int kTitlesPosition = 6;
constexpr int kChaptersPosition = 7;
constexpr int kSubtitlesPosition = 9;
constexpr int kAudioPosition = 10;
constexpr uint32_t kRangeSpan = 100;
// Only entries 0..100 can be chosen (70000..70100): the submenu lists those and says how many
// more the list holds.
constexpr int32_t kLastListedEntry = static_cast<int32_t>(kRangeSpan);

const char kSegmentsText[] = "选段";
const char kMoreEntriesFormat[] = "还有 %d 项…";

// Both ends are included, so a range holds 101 identifiers and the bases must lie more than 100
// apart.
bool inRange(uint32_t identifier, uint32_t base) {
    return identifier >= base && identifier <= base + kRangeSpan;
}

// Checks the item whose command is the chosen identifier, unchecks the others.
void markRadio(HMENU menu, uint32_t base, uint32_t identifier) {
    // A null menu counts as empty. The loop expects the items' identifiers to run from base
    // without gaps.
    int items = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < items; ++i) {
        UINT command = base + static_cast<UINT>(i);
        CheckMenuItem(menu, command,
                      MF_BYCOMMAND | (command == identifier ? MF_CHECKED : MF_UNCHECKED));
    }
}

// From the last item: deleting the first would move all the others up each time.
void emptyMenu(HMENU menu) {
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
}

void fillSegmentMenu() {
    // lastIndex is an index, not a count: at 150, entries 0 to 100 are listed and the closing line
    // reports 50 more. A negative value lists nothing.
    const int32_t listed =
        player.lastIndex < kLastListedEntry ? player.lastIndex : kLastListedEntry;
    for (int32_t i = 0; i <= listed; ++i) {
        const char* entry = player.playlist.at(i);
        if (!entry) {
            break;
        }
        char label[260];
        if (segmentLabel(entry, label, sizeof label)) {
            // The identifier carries the playlist index i, not the item's position.
            AppendMenuA(player.segmentMenu, MF_STRING, VOD_MENU_ENTRY_BASE + i, label);
        }
    }
    CheckMenuItem(player.segmentMenu, static_cast<UINT>(player.currentIndex),
                  MF_BYPOSITION | MF_CHECKED);
    // After the check mark, which goes by position and so never to this line.
    if (player.lastIndex > kLastListedEntry) {
        char text[64];
        snprintf(text, sizeof text, kMoreEntriesFormat, player.lastIndex - kLastListedEntry);
        // Greyed, so it cannot be chosen and its identifier 0 is never sent.
        AppendMenuA(player.segmentMenu, MF_STRING | MF_GRAYED, 0, text);
    }
}

} // namespace

void loadContextMenu() {
    HMENU menu = LoadMenuA(player.moduleInstance, MAKEINTRESOURCEA(VOD_RESOURCE_MENU));
    if (!menu) {
        return;
    }
    // TrackPopupMenu needs a popup, which is the first submenu of the loaded menu bar.
    player.contextMenu = GetSubMenu(menu, 0);
    HMENU dvdNavigation = GetSubMenu(player.contextMenu, kDvdNavigationPosition);
    player.titleMenu = GetSubMenu(dvdNavigation, kTitlesPosition);
    player.chapterMenu = GetSubMenu(dvdNavigation, kChaptersPosition);
    player.subtitleMenu = GetSubMenu(dvdNavigation, kSubtitlesPosition);
    player.audioMenu = GetSubMenu(dvdNavigation, kAudioPosition);
    CheckMenuItem(player.contextMenu, VOD_MENU_TIME_DISPLAY, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(player.contextMenu, VOD_MENU_CHANNEL_STEREO, MF_BYCOMMAND | MF_CHECKED);
}

void showContextMenu(HWND window, LPARAM point) {
    // The click arrives in the window's client coordinates, but TrackPopupMenu takes screen
    // coordinates.
    POINT screen = {static_cast<LONG>(LOWORD(point)), static_cast<LONG>(HIWORD(point))};
    ClientToScreen(window, &screen);
    // The separator and submenu are appended only while no handle is stored; later showings reuse
    // the submenu and just replace its items.
    if (!player.segmentMenu) {
        AppendMenuA(player.contextMenu, MF_SEPARATOR, 0, nullptr);
        player.segmentMenu = CreatePopupMenu();
        AppendMenuA(player.contextMenu, MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(player.segmentMenu), kSegmentsText);
    }
    emptyMenu(player.segmentMenu);
    fillSegmentMenu();
    // Without TPM_RETURNCMD the choice reaches the window as a WM_COMMAND message. The menu's
    // right edge is placed at the click.
    TrackPopupMenu(player.contextMenu, TPM_RIGHTALIGN, screen.x, screen.y, 0, window, nullptr);
}

// An identifier outside all the ranges is ignored. With the entry base at 70000, 70003 selects
// playlist entry 3. Only subtitles and audio tracks move a check mark here.
void runRangedCommand(uint32_t identifier) {
    if (inRange(identifier, VOD_MENU_DVD_TITLE_BASE)) {
        dvdPlayTitle(static_cast<int32_t>(identifier - VOD_MENU_DVD_TITLE_BASE));
    } else if (inRange(identifier, VOD_MENU_DVD_CHAPTER_BASE)) {
        dvdPlayChapter(static_cast<int32_t>(identifier - VOD_MENU_DVD_CHAPTER_BASE));
    } else if (inRange(identifier, VOD_MENU_DVD_SUBTITLE_BASE)) {
        dvdSelectSubtitle(static_cast<int32_t>(identifier - VOD_MENU_DVD_SUBTITLE_BASE));
        markRadio(player.subtitleMenu, VOD_MENU_DVD_SUBTITLE_BASE, identifier);
    } else if (inRange(identifier, VOD_MENU_DVD_AUDIO_BASE)) {
        dvdSelectAudio(static_cast<int32_t>(identifier - VOD_MENU_DVD_AUDIO_BASE));
        markRadio(player.audioMenu, VOD_MENU_DVD_AUDIO_BASE, identifier);
    } else if (inRange(identifier, VOD_MENU_ENTRY_BASE)) {
        selectEntry(static_cast<int32_t>(identifier - VOD_MENU_ENTRY_BASE));
    }
}
