/*
 * qarnvod.h - public interface of qarnvod.dll, the video-on-demand playback plug-in.
 *
 * A host application loads qarnvod.dll, gives it its main window with VOD_INIT and then
 * drives it with numbered commands through the one export, vodHandleCommand. The plug-in
 * plays files, playlists and DVDs in a child video window inside the host window and reports
 * what happened by posting or sending one window message, chosen by the host, to that window.
 *
 * Threading: call vodHandleCommand only on the thread that owns the host window and pumps its
 * messages. The plug-in creates its windows and timers on that thread and has no threads of its
 * own. A host may call vodHandleCommand again from inside a sent (synchronous) notification.
 *
 * Texts are zero-terminated ANSI strings in the system code page. Texts the plug-in hands out
 * (display names, playlist entries) stay owned by the plug-in: copy them if you keep them.
 *
 * Results: commands return 1 for success or "done" and 0 for failure unless the table below
 * says otherwise. Codes outside VOD_FIRST_COMMAND..VOD_LAST_COMMAND, and the two unused codes
 * 8614 and 8626, do nothing and return 1.
 */
#ifndef QARNVOD_H
#define QARNVOD_H

#if defined(_WIN32)
#define VOD_CDECL __cdecl
#else
#define VOD_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The exported entry: cdecl, undecorated name "vodHandleCommand", four 32-bit arguments that
 * the caller removes. hostWindow is read only by VOD_INIT; param1 and param2 are integers or
 * text addresses as each command says. */
typedef int(VOD_CDECL* VodHandleCommandFn)(void* hostWindow, int command, int param1, int param2);

#ifdef QARNVOD_BUILDING_PLUGIN
int VOD_CDECL vodHandleCommand(void* hostWindow, int command, int param1, int param2);
#endif

#define VOD_EXPORT_NAME "vodHandleCommand"

/* ---- Commands ------------------------------------------------------------------------------ */

#define VOD_FIRST_COMMAND 8574
#define VOD_LAST_COMMAND 8632

/* hostWindow = host window; param1 = bar reserve (non-zero leaves 54 pixels below the video for
 * the host's controls); param2 = the window message number for notifications.
 * Creates the engine, the video window and the mixer. 1 on success, 0 on failure. Resets the three
 * gesture permissions to 0. */
#define VOD_INIT 8574
/* param1 = list text, entries separated by '|' or CR LF (characters of code page 936: a '|' that
 * is the second byte of a double-byte character belongs to its name). A writable text is split
 * in place (its separators become terminators); one in read-only memory, a string literal for
 * instance, is split in the plug-in's own copy. The plug-in keeps its own copy of the entries.
 * param2 = auto-play. Replaces the playlist and opens entry 0. 0 if the open failed, else 1.
 * When a file is already open it is only stopped: call again to open. */
#define VOD_SET_PLAYLIST 8575
/* Stops playback (and leaves DVD mode). 1 if the engine closed an open file, else 0. */
#define VOD_STOP 8576
/* Pauses playback. Returns 1. */
#define VOD_PAUSE 8577
/* param1 = seconds (unsigned). Seeks there, or to 0 when param1 > length; inside a segment the
 * target is clamped to the segment's start. Returns 1. */
#define VOD_SEEK 8578
/* param1 = segment start in seconds. Returns 1. */
#define VOD_SET_RANGE_START 8579
/* param1 = segment end in seconds. Returns 1. */
#define VOD_SET_RANGE_END 8580
/* param1 = non-zero enters full screen, 0 leaves. Posts NOTIFY_FULLSCREEN. Returns 1. */
#define VOD_SET_FULLSCREEN 8581
/* param1 = picture level 52 (brightness in the stand-in engine), 0..255, 128 neutral. Returns 1. */
#define VOD_SET_PICTURE_52 8582
/* param1, param2 = the engine's two volume values, 0..65535 each. Applies to the open file only
 * (nothing is stored: set it again after NOTIFY_OPENED). Returns 1. */
#define VOD_SET_VOLUME 8583
/* param1 = output channel mode: 0 left, 1 right, 2 stereo, 3 mixed. Returns 1. */
#define VOD_SET_CHANNEL 8584
/* Starts or resumes playback; posts NOTIFY_PLAYING when something is open. Returns 1. */
#define VOD_PLAY 8585
/* Lays the video out again in the host window (call it after resizing). Returns 1. */
#define VOD_RELAYOUT 8586
/* param1, param2 = the mixer's two 16-bit result slots. Returns the wave-output volume packed as
 * (second << 16) | first; 0 when there is no mixer. A slot the mixer does not write keeps the
 * low 16 bits of its parameter (the first value comes from param2, the second from param1). */
#define VOD_GET_WAVE_VOLUME 8587
/* Restarts the playlist entry at the current index. Returns 1. */
#define VOD_RESTART 8588
/* Returns picture level 52, 0..255. */
#define VOD_GET_PICTURE_52 8589
/* Returns 1 while playback was last started rather than paused (in DVD mode: 0 until the first
 * play request, although the disc starts playing when it opens). */
#define VOD_IS_PLAYING 8590
/* Returns 1 while a file is open (0 in DVD mode). */
#define VOD_IS_OPEN 8591
/* param1 = value returned when there is no engine. Returns the engine's control 44
 * (the stand-in engine: the buffering percentage, 0..100). */
#define VOD_QUERY_44 8592
/* param1 = non-zero shows the engine's time overlay, 0 hides it. Returns 1. */
#define VOD_SET_TIME_DISPLAY 8593
/* Returns 1 while full screen. */
#define VOD_IS_FULLSCREEN 8594
/* Loads (a fresh copy of) the context menu. Returns 1. */
#define VOD_LOAD_MENU 8595
/* Returns the time-display flag. */
#define VOD_GET_TIME_DISPLAY 8596
/* param1 = non-zero plays only the segment between range start and range end. Returns 1. */
#define VOD_SET_RANGE_MODE 8597
/* param1 = non-zero mutes the speakers, 0 unmutes. Every successful open unmutes (without a
 * notification). Returns 1. */
#define VOD_SET_MUTE 8598
/* Returns the last mute state requested. */
#define VOD_IS_MUTED 8599
/* Returns the segment-mode flag. */
#define VOD_GET_RANGE_MODE 8600
/* Stops everything and releases the engine, the mixer and the hooks. Returns 1. */
#define VOD_TEARDOWN 8601
/* Returns the length of the open media in seconds (at least 1 for an open file). */
#define VOD_GET_DURATION 8602
/* param1 = value returned when nothing is open. Returns the position in seconds. */
#define VOD_GET_POSITION 8603
/* Opens the next playlist entry (wrapping when looping). 1 if it moved, else 0. */
#define VOD_NEXT 8604
/* Opens the previous playlist entry (wrapping when looping). 1 if it moved, else 0. */
#define VOD_PREVIOUS 8605
/* Returns the current playlist index plus 1. */
#define VOD_GET_INDEX 8606
/* Returns the number of playlist entries (1 before any playlist is set). */
#define VOD_GET_COUNT 8607
/* param1 = picture level 54 (saturation in the stand-in engine), 0..255. Returns 1. */
#define VOD_SET_PICTURE_54 8608
/* param1 = picture level 53 (contrast in the stand-in engine), 0..255. Returns 1. */
#define VOD_SET_PICTURE_53 8609
/* Returns picture level 54. */
#define VOD_GET_PICTURE_54 8610
/* Returns picture level 53. */
#define VOD_GET_PICTURE_53 8611
/* param1 = path of a BMP file to write the frame on screen to. 1 if written, else 0. */
#define VOD_SNAPSHOT 8612
/* Returns the picture size packed as (width << 16) | height, 16 bits each. */
#define VOD_GET_VIDEO_SIZE 8613
/* param1 = playlist index. Opens that entry unless the selection lock is set. Returns 1. */
#define VOD_SELECT 8615
/* Moves the current index forward without opening. Returns the entry text's address, or 0. */
#define VOD_PEEK_NEXT 8616
/* Moves the current index back without opening. Returns the entry text's address, or 0. */
#define VOD_PEEK_PREVIOUS 8617
/* param1 = entry text (at most 511 characters are used); param2 = auto-play. Opens one entry
 * without touching the playlist. 0 if the open failed, else 1. */
#define VOD_PLAY_FILE 8618
/* param1 = non-zero opens the next entry when a file ends. Returns 1. */
#define VOD_SET_AUTO_NEXT 8619
/* param1 = disc path text, or 0 for the navigator's default. Enters DVD mode; success is
 * reported only by NOTIFY_OPENED with "DVD". Returns 1. */
#define VOD_OPEN_DVD 8620
/* Stops playback like VOD_STOP. Returns 1. */
#define VOD_CLOSE 8621
/* Returns 1 while the open media has a picture, or in DVD mode. */
#define VOD_HAS_VIDEO 8622
/* param1 = non-zero makes next and previous wrap around the playlist. Returns 1. */
#define VOD_SET_LOOP 8623
/* param1 = non-zero ignores VOD_SELECT until the next stop. Returns 1. */
#define VOD_SET_SELECTION_LOCK 8624
/* param1 = value for the engine's control 5 (the stand-in engine: playback rate in percent,
 * 0 or 100 for normal speed). Returns 1. */
#define VOD_ENGINE_CONTROL_5 8625
/* Returns the double-click-for-full-screen permission. */
#define VOD_GET_DBLCLICK_FULLSCREEN 8627
/* param1 = non-zero lets a double click toggle full screen. Returns 1. */
#define VOD_SET_DBLCLICK_FULLSCREEN 8628
/* Returns the click-to-toggle permission. */
#define VOD_GET_CLICK_TOGGLE 8629
/* param1 = non-zero lets a left click or Space toggle play and pause. Returns 1. */
#define VOD_SET_CLICK_TOGGLE 8630
/* Returns the context-menu permission. */
#define VOD_GET_CONTEXT_MENU 8631
/* param1 = non-zero lets the right button open the context menu. Returns 1. */
#define VOD_SET_CONTEXT_MENU 8632

/* ---- Notifications --------------------------------------------------------------------------
 * Delivered to the host window as (message given to VOD_INIT, wParam = code, lParam = value). */

/* Sent. lParam = address of the display name ("DVD" in DVD mode), valid during the message. */
#define NOTIFY_OPENED 0
/* Sent at the end of a file (before the next entry opens); posted when a DVD ends. lParam 0.
 * When nothing follows (auto-next off, or the end of a playlist that does not loop) the file stays
 * open and this is sent again on every 500 ms tick until the host stops, seeks or moves on. */
#define NOTIFY_ENDED 1
/* Posted on every play request that reaches the engine or the DVD navigator (VOD_PLAY, a click,
 * the menu, a restart), before it is asked. The start that VOD_PLAY_FILE / VOD_SET_PLAYLIST make
 * for auto-play, and the start of a next/previous/selected entry, post none. lParam 0. */
#define NOTIFY_PLAYING 2
/* Posted after a pause. lParam 0. */
#define NOTIFY_PAUSED 3
/* Posted when a segment from second 0 wrapped. lParam = segment end in seconds. */
#define NOTIFY_SEGMENT_RESTARTED 4
/* Posted after a full-screen request. lParam = the requested value as passed (0 = leave). */
#define NOTIFY_FULLSCREEN 6
/* Sent when the DVD's title information changed (the length is already updated). lParam 0. */
#define NOTIFY_DVD_TITLE 7

/* ---- Context-menu commands -------------------------------------------------------------------
 * The items of the context menu (menu resource 101). A host may send them as WM_COMMAND to the
 * video window (the child of the host window of class VOD_VIDEO_WINDOW_CLASS; in full screen it
 * sits in a top-level window of class VOD_FULLSCREEN_WINDOW_CLASS), or to its own window while
 * something is open: the plug-in then forwards the host window's WM_COMMAND to it. Keep the
 * host's own command identifiers out of 40001..40016, 40018..43121 and 70000..70100. */
#define VOD_VIDEO_WINDOW_CLASS "VODWINDOW"
#define VOD_FULLSCREEN_WINDOW_CLASS "TempWndProc"
#define VOD_MENU_PLAY 40001
#define VOD_MENU_FULLSCREEN 40002
#define VOD_MENU_CHANNEL_LEFT 40003
#define VOD_MENU_CHANNEL_RIGHT 40004
#define VOD_MENU_CHANNEL_STEREO 40005
#define VOD_MENU_CHANNEL_MIXED 40006
#define VOD_MENU_STOP 40007
#define VOD_MENU_TIME_DISPLAY 40008
#define VOD_MENU_PAUSE 40009
#define VOD_MENU_MUTE 40010
#define VOD_MENU_DVD_NEXT_CHAPTER 40013
#define VOD_MENU_DVD_PREVIOUS_CHAPTER 40014
#define VOD_MENU_DVD_TITLE_MENU 40015
#define VOD_MENU_DVD_ROOT_MENU 40016
#define VOD_MENU_DVD_TITLE_BASE 40018    /* + title index, up to 100 */
#define VOD_MENU_DVD_CHAPTER_BASE 41019  /* + chapter index, up to 100 */
#define VOD_MENU_DVD_SUBTITLE_BASE 42020 /* + subtitle index, up to 100 */
#define VOD_MENU_DVD_AUDIO_BASE 43021    /* + audio track index, up to 100 */
#define VOD_MENU_ENTRY_BASE 70000        /* + playlist index, up to 100 */

/* ---- Resources ------------------------------------------------------------------------------ */
#define VOD_RESOURCE_MENU 101
#define VOD_RESOURCE_ICON 102

/* ---- Request-style entries --------------------------------------------------------------------
 * Besides plain paths, a playlist entry may be a request such as
 *   vod/get?id=7&path=C:\media\a.avi&u=3
 * While the file-access hook of Tamsic.dll is installed (from VOD_INIT to VOD_TEARDOWN), the
 * engine opens the file named by the first "&path=" parameter, up to the next '&'. The display
 * name sent with NOTIFY_OPENED is the text after the last '/', cut at its last '&'. */

/* ---- Clipboard play information ---------------------------------------------------------------
 * Before asking the plug-in to open an entry, a host may put a text on the clipboard in the
 * registered format "CF_VODPLAYINFO"; the plug-in shows it on the host window after the open and
 * empties the clipboard. Without it, a buffering count-up is shown instead. */
#define VOD_CLIPBOARD_FORMAT "CF_VODPLAYINFO"

#ifdef __cplusplus
}
#endif

#endif /* QARNVOD_H */
