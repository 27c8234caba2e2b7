// The right-click menu of the video window as the user sees it while it is tracked: the items of
// menu 101, their check marks, and the segment submenu that lists the playlist; and the playlist
// commands that its items send back.
#include "host_fixture.h"

#include <string>
#include <vector>

namespace {

struct MenuItem {
    std::string text;  // GetMenuStringA: code page 936 bytes for the plug-in's own texts
    std::wstring wide; // GetMenuStringW: the resource's texts, whatever the ANSI code page
    UINT id = 0;
    bool checked = false;
    bool disabled = false;
    bool separator = false;
    HMENU submenu = nullptr;
};

std::vector<MenuItem> readMenu(HMENU menu) {
    std::vector<MenuItem> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, i, TRUE, &info);
        MenuItem item;
        char text[400] = {};
        wchar_t wide[400] = {};
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        GetMenuStringW(menu, i, wide, 400, MF_BYPOSITION);
        item.text = text;
        item.wide = wide;
        item.id = info.wID;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        item.disabled = (info.fState & MFS_DISABLED) != 0;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.submenu = info.hSubMenu;
        items.push_back(item);
    }
    return items;
}

// "label=id", with " checked" when it carries the check mark: one line per item, so that a
// mismatch shows the whole submenu.
std::vector<std::string> describe(const std::vector<MenuItem>& items) {
    std::vector<std::string> lines;
    for (const MenuItem& item : items)
        lines.push_back(item.text + "=" + std::to_string(item.id) +
                        (item.checked ? " checked" : ""));
    return lines;
}

bool isChecked(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// What the tracked popup showed, read from inside its modal loop.
struct TrackedMenu {
    bool shown = false;
    HMENU menu = nullptr;
    std::vector<MenuItem> items;
    std::vector<MenuItem> segments; // the submenu of the last item ("选段")
    RECT screenRect = {};
};

TrackedMenu* tracking = nullptr;
int trackingTicks = 0;

BOOL CALLBACK findVisiblePopup(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32768" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Thread timer: fires inside TrackPopupMenu's modal loop, reads the menu and dismisses it.
void CALLBACK readAndDismissPopup(HWND, UINT, UINT_PTR, DWORD) {
    if (tracking == nullptr || tracking->shown)
        return;
    HWND popup = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findVisiblePopup, reinterpret_cast<LPARAM>(&popup));
    if (popup != nullptr) {
        tracking->shown = true;
        tracking->menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        tracking->items = readMenu(tracking->menu);
        if (!tracking->items.empty() && tracking->items.back().submenu != nullptr)
            tracking->segments = readMenu(tracking->items.back().submenu);
        GetWindowRect(popup, &tracking->screenRect);
        EndMenu();
    } else if (++trackingTicks > 100) {
        EndMenu(); // never leave a test inside a menu loop
    }
}

// Thread timer: fires inside TrackPopupMenu's modal loop and chooses the top-level item with
// the command in choosing (if the menu has one) with the arrow keys and Enter, as a user does.
UINT choosing = 0;
bool choiceMade = false;

void CALLBACK chooseFromPopup(HWND window, UINT, UINT_PTR timer, DWORD) {
    HWND popup = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findVisiblePopup, reinterpret_cast<LPARAM>(&popup));
    if (popup == nullptr) {
        if (++trackingTicks > 100)
            KillTimer(window, timer);
        return;
    }
    KillTimer(window, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    const int count = GetMenuItemCount(menu);
    int position = 0;
    while (position < count && GetMenuItemID(menu, position) != choosing)
        ++position;
    if (position == count) {
        EndMenu();
        return;
    }
    // The first Down selects the first item; the separators are stepped over.
    int downs = 1;
    for (int i = 0; i < position; ++i)
        downs += (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) != 0 ? 0 : 1;
    for (int i = 0; i < downs; ++i)
        PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    choiceMade = true;
}

const UINT kSegmentBase = VOD_MENU_ENTRY_BASE;

} // namespace

class ContextMenu : public HostTest {
  protected:
    // Start-up, menu loaded and the right button allowed.
    void startWithMenu() {
        ASSERT_TRUE(initPlayer());
        call(VOD_LOAD_MENU);
        call(VOD_SET_CONTEXT_MENU, 1);
    }

    // A right click at (x, y) of the video window, posted and dispatched as the host's loop does.
    TrackedMenu rightClick(int x = 200, int y = 150) {
        TrackedMenu tracked;
        tracking = &tracked;
        trackingTicks = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 20, readAndDismissPopup);
        PostMessageA(videoWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        pump(0); // the menu, when it comes, runs and is dismissed in here
        KillTimer(nullptr, timer);
        tracking = nullptr;
        return tracked;
    }

    void sendCommand(WPARAM identifier) { SendMessageA(videoWindow(), WM_COMMAND, identifier, 0); }

    // A right click on the video window, then the item with `command` chosen in the menu; what
    // the choice does runs when the host's loop dispatches it. False when no menu or no such
    // item was shown.
    bool chooseFromContextMenu(UINT command) {
        choosing = command;
        choiceMade = false;
        trackingTicks = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 20, chooseFromPopup);
        PostMessageA(videoWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(200, 150));
        pump(0);
        KillTimer(nullptr, timer);
        pump(0);
        return choiceMade;
    }

    std::string lastOpenedPath() const {
        const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
        return open != nullptr ? open->text : "(none)";
    }
};

TEST_F(ContextMenu, ShowsMenu101WithTheSegmentSubmenuBehindIt) {
    startWithMenu();
    char list[] = "C:\\v\\a.mpg|b.mpg|play?x=1&path=D:\\m\\c.mpg&t=2";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list), 0));

    const int clickX = 200, clickY = 150;
    TrackedMenu first = rightClick(clickX, clickY);
    ASSERT_TRUE(first.shown) << "a right click with the menu loaded and allowed shows it";

    struct Expected {
        const wchar_t* text;
        UINT id; // 0: separator; -1: popup
    };
    const UINT popup = static_cast<UINT>(-1);
    const Expected top[] = {
        {L"播放", VOD_MENU_PLAY},
        {L"暂停", VOD_MENU_PAUSE},
        {L"", 0},
        {L"声道", popup},
        {L"静音", VOD_MENU_MUTE},
        {L"", 0},
        {L"全屏   ", VOD_MENU_FULLSCREEN},
        {L"时间", VOD_MENU_TIME_DISPLAY},
        {L"", 0},
        {L"DVD导航", popup},
        {L"", 0},
    };
    ASSERT_EQ(12u, first.items.size()) << "menu 101's ten items, a separator and \"选段\"";
    for (size_t i = 0; i < sizeof top / sizeof top[0]; ++i) {
        const MenuItem& item = first.items[i];
        EXPECT_EQ(std::wstring(top[i].text), item.wide) << "position " << i;
        if (top[i].id == 0) {
            EXPECT_TRUE(item.separator) << "position " << i;
        } else if (top[i].id == popup) {
            EXPECT_NE(nullptr, item.submenu) << "position " << i;
        } else {
            EXPECT_EQ(top[i].id, item.id) << "position " << i;
        }
    }
    EXPECT_TRUE(first.items[7].checked) << "time display is checked on load";
    EXPECT_FALSE(first.items[6].checked) << "not full screen";
    EXPECT_FALSE(first.items[4].checked) << "not muted";
    EXPECT_EQ("选段", first.items[11].text) << "the segment popup's text in code page 936";
    ASSERT_NE(nullptr, first.items[11].submenu);

    EXPECT_EQ((std::vector<std::string>{"a.mpg=70000 checked", "c.mpg=70002"}),
              describe(first.segments))
        << "b.mpg has neither a path parameter nor a backslash: no item";

    POINT screen = {clickX, clickY};
    ClientToScreen(videoWindow(), &screen);
    EXPECT_EQ(screen.x, first.screenRect.right) << "right-aligned to the click point";
    EXPECT_EQ(screen.y, first.screenRect.top);

    // Current index 2 without opening: the check mark goes to position 2, which does not exist.
    call(VOD_PEEK_NEXT);
    call(VOD_PEEK_NEXT);
    ASSERT_EQ(3, call(VOD_GET_INDEX));
    TrackedMenu second = rightClick();
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(first.menu, second.menu);
    EXPECT_EQ(12u, second.items.size()) << "the segment popup is appended only once";
    EXPECT_EQ((std::vector<std::string>{"a.mpg=70000", "c.mpg=70002"}), describe(second.segments))
        << "emptied and refilled, not appended to";
}

TEST_F(ContextMenu, SegmentLabelsFollowTheEntryText) {
    startWithMenu();
    const std::string longFolder(300, 'd');
    struct Case {
        std::string entry;
        bool listed;
        std::string label;
    } cases[] = {
        {"http://h/play?id=1&path=/media/d.mpg", true, "d.mpg"},
        {"v?a=1&path=C:\\m\\e.mpg&path=C:\\n\\f.mpg", true, "e.mpg"},
        {"v?a=1&path=C:\\m\\sub/g.mpg&t=1", true, "sub/g.mpg"},
        {"v?a=1&path=/m/h.mpg&t=C:\\q\\r", true, "h.mpg"},
        {"v?a=1&path=plain.mpg&t=2", true, ""},
        {"C:\\v\\x&PATH=/z.mpg", true, "x&PATH=/z.mpg"},
        {"relative.mpg", false, ""},
        // The value keeps 259 characters: the backslash before i.mpg is cut off with the rest.
        {"v?&path=C:\\" + longFolder + "\\i.mpg", true, std::string(256, 'd')},
    };
    std::string list;
    std::vector<std::string> expected;
    int index = 0;
    for (const Case& c : cases) {
        list += (index > 0 ? "|" : "") + c.entry;
        if (c.listed)
            expected.push_back(c.label + "=" + std::to_string(kSegmentBase + index) +
                               (index == 0 ? " checked" : ""));
        ++index;
    }
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(&list[0]), 0));
    TrackedMenu tracked = rightClick();
    ASSERT_TRUE(tracked.shown);
    EXPECT_EQ(expected, describe(tracked.segments));
}

// Only entries 0..100 can be chosen (70000..70100): the submenu lists those, then one disabled
// line with the number of the others; a long list shows the same 101 items.
TEST_F(ContextMenu, ListsTheFirst101EntriesAndCountsTheRest) {
    const struct {
        int entries;
        const char* moreLine; // null: none
    } cases[] = {
        {101, nullptr}, {102, "还有 1 项…"}, {150, "还有 49 项…"}, {100000, "还有 99899 项…"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries");
        reloadPlugin();
        startWithMenu();
        std::string list;
        for (int i = 0; i < c.entries; ++i)
            list += (i > 0 ? "|C:\\v\\e" : "C:\\v\\e") + std::to_string(i) + ".mpg";
        ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(&list[0]), 0));

        for (int click = 0; click < 2; ++click) {
            TrackedMenu tracked = rightClick();
            ASSERT_TRUE(tracked.shown);
            ASSERT_EQ(101u + (c.moreLine ? 1 : 0), tracked.segments.size())
                << "right click " << click;
            for (int i = 0; i <= 100; ++i) {
                EXPECT_EQ("e" + std::to_string(i) + ".mpg", tracked.segments[i].text) << i;
                EXPECT_EQ(kSegmentBase + i, tracked.segments[i].id) << i;
                EXPECT_FALSE(tracked.segments[i].disabled) << i;
            }
            if (c.moreLine) {
                const MenuItem& more = tracked.segments.back();
                EXPECT_EQ(c.moreLine, more.text);
                EXPECT_TRUE(more.disabled) << "the count cannot be chosen";
                EXPECT_FALSE(more.checked);
            }
        }
    }
}

TEST_F(ContextMenu, PlaysOnlyEntries0To100) {
    startWithMenu();
    std::string list;
    for (int i = 0; i < 150; ++i)
        list += (i > 0 ? "|C:\\v\\e" : "C:\\v\\e") + std::to_string(i) + ".mpg";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(&list[0]), 0));

    // The check mark goes by position: current index 120 marks nothing, the count line included.
    for (int i = 0; i < 120; ++i)
        call(VOD_PEEK_NEXT);
    ASSERT_EQ(121, call(VOD_GET_INDEX));
    TrackedMenu tracked = rightClick();
    ASSERT_TRUE(tracked.shown);
    for (const MenuItem& item : tracked.segments)
        EXPECT_FALSE(item.checked) << item.text;
    for (int i = 0; i < 120; ++i)
        call(VOD_PEEK_PREVIOUS);
    ASSERT_EQ(1, call(VOD_GET_INDEX));

    // Beyond entry 100, below the range, and fixed identifiers with a code in the high word.
    clearCalls();
    for (WPARAM ignored : {70120u, 70101u, 69999u, 105554u, 40011u, 40012u}) {
        sendCommand(ignored);
        EXPECT_TRUE(operations().empty()) << "WM_COMMAND " << ignored << " does nothing";
        EXPECT_EQ(1, call(VOD_GET_INDEX)) << "WM_COMMAND " << ignored;
    }

    sendCommand(70100);
    EXPECT_EQ(101, call(VOD_GET_INDEX));
    std::vector<std::string> engine = operations(DOUBLE_BRASTEL);
    engine.resize(2);
    EXPECT_EQ((std::vector<std::string>{"Brastel.close", "Brastel.open"}), engine)
        << "the entry playing is stopped before the chosen one opens";
    EXPECT_EQ("C:\\v\\e100.mpg", lastOpenedPath());

    // A menu item's identifier arrives whole: 70005 is high word 1, low word 4469.
    sendCommand(MAKEWPARAM(4469, 1));
    EXPECT_EQ(6, call(VOD_GET_INDEX));
    EXPECT_EQ("C:\\v\\e5.mpg", lastOpenedPath());
}

// Code page 936 names: the '|' that is the second byte of 東 (96 7C) and the '\\' that is the
// second byte of 運 (DF 5C) are parts of the names, not a separator and a folder.
TEST_F(ContextMenu, ChineseNamesAreSplitAndLabelledWhole) {
    startWithMenu();
    char list[] = "C:\\media\\東方.avi|C:\\media\\運動.avi";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(list), 0));
    EXPECT_EQ(2, call(VOD_GET_COUNT));
    EXPECT_EQ("C:\\media\\東方.avi", lastOpenedPath());

    TrackedMenu tracked = rightClick();
    ASSERT_TRUE(tracked.shown);
    EXPECT_EQ((std::vector<std::string>{"東方.avi=70000 checked", "運動.avi=70001"}),
              describe(tracked.segments));

    sendCommand(VOD_MENU_ENTRY_BASE + 1);
    EXPECT_EQ("C:\\media\\運動.avi", lastOpenedPath());
}

// The host learns of a play or pause chosen in the menu as of one it asked for itself.
TEST_F(ContextMenu, PlayAndPauseItemsTellTheHost) {
    startWithMenu();
    char entry[] = "C:\\media\\a.avi";
    ASSERT_EQ(1, call(VOD_SET_PLAYLIST, reinterpret_cast<intptr_t>(entry), 1));
    pump();
    const struct {
        const char* name;
        UINT command;
        int notification, playing, engineOp;
    } cases[] = {
        {"pause", VOD_MENU_PAUSE, NOTIFY_PAUSED, 0, DOUBLE_ENGINE_PAUSE},
        {"play", VOD_MENU_PLAY, NOTIFY_PLAYING, 1, DOUBLE_ENGINE_PLAY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearNotifications();
        clearCalls();
        ASSERT_TRUE(chooseFromContextMenu(c.command)) << "the item is not in the menu";
        pump();
        ASSERT_EQ(1u, notifications().size());
        EXPECT_EQ(c.notification, notifications()[0].code);
        EXPECT_FALSE(notifications()[0].sent) << "posted, as for the host's own request";
        EXPECT_EQ(1, countOf(c.engineOp));
        EXPECT_EQ(c.playing, call(VOD_IS_PLAYING));
    }
}

TEST_F(ContextMenu, RightButtonNeedsThePermissionAndALoadedMenu) {
    struct Case {
        bool loadMenu;
        bool allowed;
        bool shown;
    } cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        reloadPlugin();
        ASSERT_TRUE(initPlayer());
        if (c.loadMenu)
            call(VOD_LOAD_MENU);
        call(VOD_SET_CONTEXT_MENU, c.allowed ? 1 : 0);
        clearCalls();
        EXPECT_EQ(c.shown, rightClick().shown)
            << "menu loaded " << c.loadMenu << ", right button allowed " << c.allowed;
        EXPECT_TRUE(operations().empty()) << "a right click asks nothing of the libraries";
    }
}

TEST_F(ContextMenu, EveryLoadGivesAFreshCopyWithTimeAndStereoChecked) {
    startWithMenu();
    TrackedMenu loaded = rightClick();
    ASSERT_TRUE(loaded.shown);
    HMENU first = loaded.menu;
    EXPECT_TRUE(isChecked(first, VOD_MENU_TIME_DISPLAY));
    EXPECT_TRUE(isChecked(first, VOD_MENU_CHANNEL_STEREO)) << "found inside the channel popup";
    EXPECT_FALSE(isChecked(first, VOD_MENU_CHANNEL_LEFT));
    EXPECT_FALSE(isChecked(first, VOD_MENU_MUTE));

    // The commands move the marks in the menu that is loaded.
    sendCommand(VOD_MENU_TIME_DISPLAY);
    sendCommand(VOD_MENU_CHANNEL_LEFT);
    sendCommand(VOD_MENU_MUTE);
    ASSERT_EQ(0, call(VOD_GET_TIME_DISPLAY));
    ASSERT_EQ(1, call(VOD_IS_MUTED));
    TrackedMenu changed = rightClick();
    ASSERT_TRUE(changed.shown);
    EXPECT_EQ(first, changed.menu);
    EXPECT_FALSE(isChecked(first, VOD_MENU_TIME_DISPLAY));
    EXPECT_FALSE(isChecked(first, VOD_MENU_CHANNEL_STEREO));
    EXPECT_TRUE(isChecked(first, VOD_MENU_CHANNEL_LEFT));
    EXPECT_TRUE(isChecked(first, VOD_MENU_MUTE));

    call(VOD_LOAD_MENU);
    TrackedMenu reloaded = rightClick();
    ASSERT_TRUE(reloaded.shown);
    EXPECT_NE(first, reloaded.menu) << "a fresh copy, not the one loaded before";
    EXPECT_TRUE(IsMenu(first)) << "the copy loaded before is not destroyed";
    EXPECT_TRUE(isChecked(reloaded.menu, VOD_MENU_TIME_DISPLAY))
        << "checked again although the time display is off";
    EXPECT_TRUE(isChecked(reloaded.menu, VOD_MENU_CHANNEL_STEREO));
    EXPECT_FALSE(isChecked(reloaded.menu, VOD_MENU_CHANNEL_LEFT));
    EXPECT_FALSE(isChecked(reloaded.menu, VOD_MENU_MUTE));
    EXPECT_EQ(0, call(VOD_GET_TIME_DISPLAY)) << "loading the menu changes no state";
}
