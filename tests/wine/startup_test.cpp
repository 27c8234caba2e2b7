// Start-up and teardown as a host sees them: what VOD_INIT creates and calls and in which order,
// where each of its failures leaves the player, and what VOD_TEARDOWN releases.
#include "host_fixture.h"

#include "closed/ChannelSwitch.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const char kEntry[] = "C:\\media\\a.mpg";
// Differs from kNotifyMessage, so a test can tell under which start-up's message number a
// notification arrived. It lies at or above WM_APP, which SecondHost::procedure needs in order to
// record it.
constexpr UINT kOtherMessage = WM_APP + 9;

intptr_t textArg(const char* text) {
    return reinterpret_cast<intptr_t>(text);
}
intptr_t windowArg(HWND window) {
    return reinterpret_cast<intptr_t>(window);
}

// The COM apartment of this thread, read without changing it: ole32 is loaded by name because
// the test program does not link it.
class ComProbe {
  public:
    // Loading ole32 takes a module reference that the destructor gives back, so both function
    // pointers are good only while this object lives. If either lookup yields null, available() is
    // false; a test asserts that before it calls the other methods, which use the pointers
    // unchecked.
    ComProbe() : ole32_(LoadLibraryA("ole32.dll")) {
        getType_ = procAddress<GetType>(ole32_, "CoGetApartmentType");
        uninitialize_ = procAddress<void(WINAPI*)()>(ole32_, "CoUninitialize");
    }
    ~ComProbe() { FreeLibrary(ole32_); }
    bool available() const { return getType_ != nullptr && uninitialize_ != nullptr; }
    bool initialised() const {
        int type = 0, qualifier = 0;
        // CoGetApartmentType answers S_OK on a thread that has an apartment and an error on one
        // that has none, so the result alone decides. The two outputs are passed because the
        // function requires them; their values are not used.
        return getType_(&type, &qualifier) == S_OK;
    }
    // Undoes initialisations that earlier tests of this process left behind on purpose (a
    // failed start-up keeps COM initialised).
    void uninitialiseAll() {
        // One CoUninitialize undoes one successful CoInitialize, so three leftovers take three
        // rounds, and the fourth query ends the loop. The limit of 64 ends it also where the
        // apartment does not go away.
        for (int i = 0; i < 64 && initialised(); ++i)
            uninitialize_();
    }

  private:
    using GetType = HRESULT(WINAPI*)(int*, int*);
    HMODULE ole32_;
    GetType getType_ = nullptr;
    void(WINAPI* uninitialize_)() = nullptr;
};

// A second host window: a popup, so that its client area is exactly its size. Records the
// application messages that reach its own procedure.
class SecondHost {
  public:
    struct Seen {
        UINT message;
        WPARAM code;
    };

    SecondHost(int width, int height) {
        // The log is shared by all instances, because the static window procedure has no object to
        // write to. Constructing a second host therefore empties the log of an earlier one; use
        // one at a time, and construct it before the calls whose messages are to be counted.
        seen().clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, kClass, "second host", WS_POPUP | WS_VISIBLE, 40, 40, width,
                                  height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~SecondHost() {
        // The window goes first, since a class cannot be unregistered while a window of it exists.
        // Unregistering lets the next SecondHost register the same name, as in the tests that
        // build one per loop round. IsWindow also covers a creation that failed and left null.
        if (IsWindow(window_))
            DestroyWindow(window_);
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
    }
    HWND window() const { return window_; }
    // Counts the messages with this number whose wParam is this notification code. The comparison
    // adds 0 or 1 per entry, so a result of 1 also proves that the notification was not repeated.
    int saw(UINT message, WPARAM code) const {
        int n = 0;
        for (const Seen& s : seen())
            n += s.message == message && s.code == code;
        return n;
    }
    int sawAnyOf(UINT message) const {
        int n = 0;
        for (const Seen& s : seen())
            n += s.message == message;
        return n;
    }
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Numbers below WM_APP, such as the system's paint and size messages, are left out of the
        // log. Everything goes on to the default procedure, whether recorded or not.
        if (message >= WM_APP)
            seen().push_back({message, wParam});
        return DefWindowProcA(window, message, wParam, lParam);
    }

  private:
    static constexpr const char* kClass = "StartupSecondHost";
    static std::vector<Seen>& seen() {
        static std::vector<Seen> all;
        return all;
    }
    HWND window_ = nullptr;
};

// Looks only at the direct children of `parent`, in Z order, starting behind `after` or at the top
// when that is null. A search behind a given window therefore misses one that lies above it.
HWND videoWindowIn(HWND parent, HWND after = nullptr) {
    return FindWindowExA(parent, after, "VODWINDOW", nullptr);
}

int videoWindowsIn(HWND parent) {
    int n = 0;
    // Each window found becomes the starting point of the next search, and null ends the walk.
    for (HWND w = videoWindowIn(parent); w != nullptr; w = videoWindowIn(parent, w))
        ++n;
    return n;
}

RECT rectIn(HWND parent, HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    // GetWindowRect gives screen coordinates. A RECT is laid out as two points, so mapping 2
    // points converts both corners to the client coordinates of `parent`.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A handle that was a window once: what a host passes after closing its window.
HWND aWindowThatIsGone() {
    // The system may give a destroyed window's handle value to a later window, so callers pass the
    // result straight on to VOD_INIT and do not keep it.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    DestroyWindow(window);
    return window;
}

// The value serves only for comparison and is not called. Both sides of a comparison must come
// from this function, because the A and W forms of the query can return different values for the
// same window.
WNDPROC procedureOf(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

class StartupTest : public HostTest {
  protected:
    // VOD_INIT with a host handle of the test's choosing.
    int initWith(HWND window, intptr_t reserve, UINT message) {
        // Calls the export itself, because the tests need to choose the window argument. The order
        // is window, command, reserve, message number. A disturbed stack or register fails the
        // test through EXPECT, but the command's result is still returned.
        StackCheck check;
        auto entry = procAddress<VodHandleCommandFn>(plugin(), VOD_EXPORT_NAME);
        int result = static_cast<int>(checkedCall(
            reinterpret_cast<const void*>(entry), nullptr,
            {windowArg(window), VOD_INIT, reserve, static_cast<intptr_t>(message)}, true, &check));
        EXPECT_TRUE(check.balanced() && check.registersKept());
        return result;
    }
    int playFile(int autoPlay = 0) { return call(VOD_PLAY_FILE, textArg(kEntry), autoPlay); }
    // `this` of the engine or mixer object the plug-in called last.
    void* selfOfLast(int op) const {
        const DoubleCall* c = lastCallTo(op);
        return c != nullptr ? c->self : nullptr;
    }
};

} // namespace

// ---- A start-up that succeeds ------------------------------------------------------------------

using StartupSequence = StartupTest;

TEST_F(StartupSequence, CallsTheLibrariesInOrderAroundOneHiddenVideoWindow) {
    ASSERT_EQ(1, call(VOD_INIT, 0, kNotifyMessage));
    EXPECT_THAT(operations(),
                ElementsAre("Tresk.setChannelMode", "Tamsic.installHook", "Brastel.createEngine",
                            "Velunor.createMixer", "Velunor.init", "Brastel.init"));
    EXPECT_EQ(CHANNEL_STEREO, lastCallTo(DOUBLE_SET_CHANNEL_MODE)->args[0]);
    EXPECT_NE(0, lastCallTo(DOUBLE_CREATE_ENGINE)->args[0]) << "the address of the reference";
    EXPECT_NE(0, lastCallTo(DOUBLE_CREATE_MIXER)->args[0]);

    // The window has to exist before either library is initialised, since the mixer's and the
    // engine's init both receive its handle as their first argument.
    ASSERT_EQ(1, videoWindowsIn(host()));
    HWND video = videoWindowIn(host());
    EXPECT_FALSE(IsWindowVisible(video));
    EXPECT_EQ(windowArg(video), lastCallTo(DOUBLE_MIXER_INIT)->args[0]);
    EXPECT_EQ(windowArg(video), lastCallTo(DOUBLE_ENGINE_INIT)->args[0]);
    EXPECT_TRUE(notifications().empty()) << "a start-up tells the host nothing";
}

TEST_F(StartupSequence, AMissingOrUnusableMixerIsNoFailure) {
    struct Case {
        const char* name;
        int present, ready;
        // True only where the mixer both came back and accepted its init; one of the two is not
        // enough for the plug-in to use it.
        bool muteReachesMixer;
    } cases[] = {
        {"mixer ready", 1, 1, true},
        {"mixer present, init 0", 1, 0, false},
        {"no mixer", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        // The answers have to be in place before VOD_INIT, because that is when the plug-in asks
        // for the mixer and initialises it.
        doubles().mixerPresent = c.present;
        doubles().result[DOUBLE_MIXER_INIT] = c.ready;
        EXPECT_EQ(1, call(VOD_INIT, 0, kNotifyMessage));
        EXPECT_EQ(c.present, countOf(DOUBLE_MIXER_INIT)) << "init only on a mixer that came back";
        EXPECT_EQ(1, countOf(DOUBLE_ENGINE_INIT));

        EXPECT_EQ(1, call(VOD_SET_MUTE, 1));
        EXPECT_EQ(1, call(VOD_IS_MUTED)) << "the flag is kept either way";
        EXPECT_EQ(c.muteReachesMixer ? 1 : 0, countOf(DOUBLE_MIXER_SET_MUTE));
        // The cast is needed because the expected value has its top bit set, which makes it
        // negative as the int that call() returns.
        EXPECT_EQ(c.muteReachesMixer ? 0xC0004000u : 0u,
                  static_cast<uint32_t>(call(VOD_GET_WAVE_VOLUME, 0, 0)));

        clearCalls();
        EXPECT_EQ(1, call(VOD_TEARDOWN));
        // Release depends on the mixer having been created, not on its init: the middle case, with
        // present 1 and ready 0, still expects one destroy call.
        EXPECT_EQ(c.present, countOf(DOUBLE_DESTROY_MIXER));
    }
}

// ---- The three ways a start-up fails -----------------------------------------------------------

using StartupFailure = StartupTest;

TEST_F(StartupFailure, EachFailureReturnsZeroAtOnceAndUndoesNothing) {
    struct Case {
        const char* name;
        bool hostIsAWindow;
        int engineCreated, engineInit;
        std::vector<std::string> calls;
        int videoWindows;
    };
    const std::vector<std::string> upToEngine = {"Tresk.setChannelMode", "Tamsic.installHook",
                                                 "Brastel.createEngine"};
    std::vector<std::string> upToInit = upToEngine;
    // Only a refusing engine gets this far. The other two failures end right after the engine is
    // created, so neither a mixer nor any init call may show up for them.
    upToInit.insert(upToInit.end(), {"Velunor.createMixer", "Velunor.init", "Brastel.init"});
    const Case cases[] = {
        {"no engine created", true, 0, 1, upToEngine, 0},
        {"host is not a window", false, 1, 1, upToEngine, 0},
        {"engine refuses to initialise", true, 1, 0, upToInit, 1},
    };
    ComProbe com;
    ASSERT_TRUE(com.available());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        // The failed start-up of the round before left COM initialised. Without this step, the
        // check that COM is initialised would pass on that leftover and prove nothing about the
        // current case.
        com.uninitialiseAll();
        doubles().engineCreated = c.engineCreated;
        doubles().result[DOUBLE_ENGINE_INIT] = c.engineInit;

        EXPECT_EQ(0, initWith(c.hostIsAWindow ? host() : aWindowThatIsGone(), 0, kNotifyMessage));
        EXPECT_EQ(c.calls, operations());
        EXPECT_EQ(c.videoWindows, videoWindowsIn(host()));
        // The count above sees only children of host(). This lookup names no parent, so it would
        // also notice a video window made elsewhere, which matters for the case whose host is
        // already gone.
        EXPECT_EQ(c.videoWindows == 0, findWindow("VODWINDOW") == nullptr);
        EXPECT_TRUE(com.initialised()) << "COM stays initialised";
        EXPECT_TRUE(notifications().empty());
    }
    // The last failure leaves COM initialised too, and the tests share this thread.
    com.uninitialiseAll();
}

TEST_F(StartupFailure, WithoutAnEngineALaterStartUpCreatesIt) {
    doubles().engineCreated = 0;
    EXPECT_EQ(0, call(VOD_INIT, 0, kNotifyMessage));
    // Nothing to open with: the command reports that nothing opened.
    EXPECT_EQ(0, playFile());
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_OPEN));
    EXPECT_EQ(0, call(VOD_IS_OPEN));

    doubles().engineCreated = 1;
    // Drops the failed attempt's calls, so that the count of one below belongs to the second
    // start-up.
    clearCalls();
    ASSERT_EQ(1, call(VOD_INIT, 0, kNotifyMessage));
    EXPECT_EQ(1, countOf(DOUBLE_CREATE_ENGINE));
    EXPECT_EQ(1, playFile());
    EXPECT_EQ(1, call(VOD_IS_OPEN));
}

TEST_F(StartupFailure, AHostThatIsNotAWindowLeavesTheOldHostButNoVideoWindow) {
    // Has to be read before a file is opened, because the player then puts its own procedure on
    // the host window.
    WNDPROC own = procedureOf(host());
    ASSERT_TRUE(initPlayer(0));
    HWND firstVideo = videoWindow();
    clearCalls();
    // The reserve and the message number both differ from those of the first start-up, so that any
    // setting taken over by the failed one would be noticed.
    EXPECT_EQ(0, initWith(aWindowThatIsGone(), 1, kOtherMessage));
    EXPECT_EQ(0, countOf(DOUBLE_CREATE_MIXER));

    // The host window is still the old one, under the old message; the video window the
    // engine is handed is the failed creation's null.
    ASSERT_EQ(1, playFile());
    const DoubleCall* open = lastCallTo(DOUBLE_ENGINE_OPEN);
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(0, open->args[0]);
    ASSERT_EQ(1u, notificationsOf(NOTIFY_OPENED).size()) << "sent to the old host";
    EXPECT_EQ(0, hostSaw(kOtherMessage));
    EXPECT_NE(own, procedureOf(host())) << "the old host is the one subclassed";
    EXPECT_TRUE(IsWindow(firstVideo));
    EXPECT_FALSE(IsWindowVisible(firstVideo)) << "the old video window is no longer the player's";
    // Also kills the monitor timer, which without a video window belongs to the thread.
    EXPECT_EQ(1, call(VOD_STOP));
}

TEST_F(StartupFailure, AnEngineThatRefusesLeavesTheNewWindowsButTheOldReserveAndMessage) {
    ASSERT_TRUE(initPlayer(0)); // no reserve, kNotifyMessage
    HWND firstVideo = videoWindow();
    void* engine = selfOfLast(DOUBLE_ENGINE_INIT);
    // The size is chosen to make the layout below readable: a 4:3 picture fits this client area
    // without a reserve, while a reserve would narrow it visibly.
    SecondHost second(800, 600);
    ASSERT_NE(nullptr, second.window());
    WNDPROC secondOwn = procedureOf(second.window());
    doubles().result[DOUBLE_ENGINE_INIT] = 0;
    clearCalls();

    EXPECT_EQ(0, initWith(second.window(), 1, kOtherMessage));
    EXPECT_EQ(0, countOf(DOUBLE_CREATE_ENGINE)) << "the engine is reused";
    EXPECT_EQ(engine, selfOfLast(DOUBLE_ENGINE_INIT));
    HWND newVideo = videoWindowIn(second.window());
    ASSERT_NE(nullptr, newVideo) << "the video window was made inside the new host";
    EXPECT_EQ(windowArg(newVideo), lastCallTo(DOUBLE_ENGINE_INIT)->args[0]);
    EXPECT_TRUE(IsWindow(firstVideo)) << "the old one is not released";

    // The engine is there, so the host can open a file: it plays in the new window, the new
    // host hears of it under the old message number, and the layout leaves no reserve.
    ASSERT_EQ(1, playFile());
    EXPECT_EQ(windowArg(newVideo), lastCallTo(DOUBLE_ENGINE_OPEN)->args[0]);
    EXPECT_EQ(1, second.saw(kNotifyMessage, NOTIFY_OPENED));
    EXPECT_EQ(0, second.sawAnyOf(kOtherMessage));
    EXPECT_TRUE(notifications().empty()) << "the first host hears nothing";
    // The width shows which reserve is in force. With 54 pixels kept free, the height would be 600
    // - 54 = 546, the width 546 * 4 / 3 = 728 and the left edge (800 - 728) / 2 = 36. The full 800
    // from the left edge means that the failed start-up's reserve was not adopted.
    RECT r = rectIn(second.window(), newVideo);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(800, r.right - r.left) << "with the 54-pixel reserve: (36, 0) 728 x 546";
    EXPECT_EQ(599, r.bottom - r.top);
    EXPECT_NE(secondOwn, procedureOf(second.window())) << "the new host is the one subclassed";
    EXPECT_EQ(1, call(VOD_STOP));
    // The stop must take the subclass off before `second` goes out of scope and destroys its
    // window.
    EXPECT_EQ(secondOwn, procedureOf(second.window()));
}

// ---- Starting again ----------------------------------------------------------------------------

using StartupRestart = StartupTest;

TEST_F(StartupRestart, ASecondStartUpReusesTheEngineWithANewVideoWindowAndMixer) {
    ASSERT_TRUE(initPlayer());
    HWND firstVideo = videoWindow();
    void* engine = selfOfLast(DOUBLE_ENGINE_INIT);
    void* firstMixer = selfOfLast(DOUBLE_MIXER_INIT);
    // Switched on so that the 0 read back after the second start-up shows that a start-up resets
    // the setting.
    call(VOD_SET_CONTEXT_MENU, 1);
    clearCalls();

    ASSERT_TRUE(initPlayer());
    EXPECT_THAT(operations(), ElementsAre("Tresk.setChannelMode", "Tamsic.installHook",
                                          "Velunor.createMixer", "Velunor.init", "Brastel.init"));
    EXPECT_EQ(0, call(VOD_GET_CONTEXT_MENU));
    ASSERT_EQ(2, videoWindowsIn(host()));
    // The order of the two windows is not assumed. If the new one lies below the first, this
    // search finds it; if it lies above, the search yields null and the one from the top returns
    // it.
    HWND secondVideo = videoWindowIn(host(), firstVideo);
    if (secondVideo == nullptr)
        secondVideo = videoWindowIn(host());
    ASSERT_NE(firstVideo, secondVideo);
    EXPECT_EQ(engine, selfOfLast(DOUBLE_ENGINE_INIT));
    EXPECT_EQ(windowArg(secondVideo), lastCallTo(DOUBLE_ENGINE_INIT)->args[0]);
    void* secondMixer = selfOfLast(DOUBLE_MIXER_INIT);
    EXPECT_NE(firstMixer, secondMixer);
    EXPECT_EQ(0, countOf(DOUBLE_DESTROY_MIXER)) << "the first mixer is not released";

    ASSERT_EQ(1, playFile());
    EXPECT_EQ(windowArg(secondVideo), lastCallTo(DOUBLE_ENGINE_OPEN)->args[0]);
    clearCalls();
    call(VOD_TEARDOWN);
    ASSERT_EQ(1, countOf(DOUBLE_DESTROY_MIXER));
    // One destroy call, and it is for the second mixer: teardown knows only the mixer of the
    // latest start-up.
    EXPECT_EQ(reinterpret_cast<intptr_t>(secondMixer), lastCallTo(DOUBLE_DESTROY_MIXER)->args[0]);
}

TEST_F(StartupRestart, AStartUpAfterTeardownCreatesAFreshEngine) {
    ASSERT_TRUE(initPlayer());
    void* first = selfOfLast(DOUBLE_ENGINE_INIT);
    ASSERT_EQ(1, call(VOD_TEARDOWN));
    clearCalls();

    ASSERT_TRUE(initPlayer());
    EXPECT_EQ(1, countOf(DOUBLE_CREATE_ENGINE));
    void* fresh = selfOfLast(DOUBLE_ENGINE_INIT);
    EXPECT_NE(first, fresh);
    // Auto-play is on so that one command makes the engine both open and play, and both calls can
    // be checked for the new object.
    ASSERT_EQ(1, playFile(1));
    EXPECT_EQ(fresh, selfOfLast(DOUBLE_ENGINE_OPEN));
    EXPECT_EQ(fresh, selfOfLast(DOUBLE_ENGINE_PLAY));
}

// ---- Teardown ----------------------------------------------------------------------------------

using StartupTeardown = StartupTest;

TEST_F(StartupTeardown, StopsWhatIsOpenThenReleasesMixerEngineAndHook) {
    struct Case {
        const char* name;
        int open; // 0 nothing, 1 a file, 2 a DVD
        std::vector<std::string> calls;
    };
    const std::vector<std::string> release = {"Velunor.destroyMixer", "Brastel.destroyEngine",
                                              "Tamsic.removeHook"};
    // Builds the expected list of a case with something open: its own closing call first, then the
    // common release order. For the DVD that is Nuvaro.destroyDvd and no Brastel.close, since the
    // engine holds no file then.
    auto after = [&](const char* first) {
        std::vector<std::string> calls = {first};
        calls.insert(calls.end(), release.begin(), release.end());
        return calls;
    };
    const Case cases[] = {
        {"nothing open", 0, release},
        {"a file playing", 1, after("Brastel.close")},
        {"a DVD", 2, after("Nuvaro.destroyDvd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        // Read before the start-up of each round, so that the comparison after teardown is with
        // the procedure the host had by itself.
        WNDPROC own = procedureOf(host());
        ASSERT_TRUE(initPlayer());
        void* engine = selfOfLast(DOUBLE_ENGINE_INIT);
        void* mixer = selfOfLast(DOUBLE_MIXER_INIT);
        if (c.open == 1) {
            ASSERT_EQ(1, playFile(1));
        }
        if (c.open == 2) {
            ASSERT_EQ(1, call(VOD_OPEN_DVD, textArg("D:\\"), 0));
        }
        // Opening a file or a DVD makes library calls of its own; clearing here leaves only those
        // of the teardown for the exact comparison.
        clearCalls();

        EXPECT_EQ(1, call(VOD_TEARDOWN));
        EXPECT_EQ(c.calls, operations());
        EXPECT_EQ(reinterpret_cast<intptr_t>(mixer), lastCallTo(DOUBLE_DESTROY_MIXER)->args[0]);
        EXPECT_EQ(reinterpret_cast<intptr_t>(engine), lastCallTo(DOUBLE_DESTROY_ENGINE)->args[0]);
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        EXPECT_EQ(0, call(VOD_IS_PLAYING));
        EXPECT_EQ(own, procedureOf(host())) << "the host has its own procedure back";
        HWND video = videoWindow();
        ASSERT_NE(nullptr, video) << "the video window survives teardown";
        EXPECT_FALSE(IsWindowVisible(video));
    }
}

TEST_F(StartupTeardown, AfterTeardownNothingReachesTheEngineAndTeardownRepeats) {
    ASSERT_TRUE(initPlayer());
    ASSERT_EQ(1, call(VOD_TEARDOWN));
    clearCalls();
    EXPECT_EQ(0, playFile()) << "no engine: nothing opened";
    EXPECT_EQ(0, call(VOD_IS_OPEN));
    // Without an engine the query hands back the value it was given, here -3.
    EXPECT_EQ(-3, call(VOD_QUERY_44, -3));
    EXPECT_EQ(1, call(VOD_TEARDOWN));
    // The log has run since the first teardown, so this covers the failed open and both queries as
    // well as the second teardown. Only the hook removal is repeated; mixer and engine are not
    // released twice.
    EXPECT_THAT(operations(), ElementsAre("Tamsic.removeHook"));
}

TEST_F(StartupTeardown, ComIsInitialisedByStartUpAndReleasedByTeardown) {
    ComProbe com;
    ASSERT_TRUE(com.available());
    // Leftovers from earlier tests would keep COM initialised beyond the teardown and make the
    // last check fail for no fault of the plug-in.
    com.uninitialiseAll();
    ASSERT_FALSE(com.initialised());
    ASSERT_TRUE(initPlayer());
    EXPECT_TRUE(com.initialised());
    ASSERT_EQ(1, call(VOD_TEARDOWN));
    EXPECT_FALSE(com.initialised());
}

// A second start-up while a file plays makes a new video window (in a new host, maybe); the stop
// must still reach the window the picture and the monitor timer are on, and take the subclass
// off the host window it was put on. Otherwise the first window stays, black, over the host, and
// its timer goes on ticking (with automatic advance off, NOTIFY_ENDED twice per tick).
TEST_F(StartupRestart, AStopAfterASecondStartUpReachesTheWindowsTheFileUses) {
    for (bool anotherHost : {false, true}) {
        SCOPED_TRACE(anotherHost ? "another host" : "the same host");
        reloadPlugin();
        const WNDPROC own = procedureOf(host());
        // Built in both rounds, also where it is not used as a host, so that the same checks hold
        // for each. It is destroyed at the end of the round, which frees its class name for the
        // next.
        SecondHost second(640, 480);
        const WNDPROC secondOwn = procedureOf(second.window());
        ASSERT_TRUE(initPlayer());
        HWND first = videoWindow();
        ASSERT_EQ(1, playFile(1));
        ASSERT_TRUE(IsWindowVisible(first));
        // Makes sure that the subclass is really in place; otherwise finding the own procedure
        // after the stop would prove nothing.
        ASSERT_NE(own, procedureOf(host()));

        ASSERT_EQ(1, initWith(anotherHost ? second.window() : host(), 0, kNotifyMessage));
        call(VOD_SET_AUTO_NEXT, 0);
        EXPECT_EQ(1, call(VOD_STOP));
        EXPECT_FALSE(IsWindowVisible(first)) << "the picture's window is hidden";
        EXPECT_EQ(own, procedureOf(host())) << "the first host has its own procedure back";
        EXPECT_EQ(secondOwn, procedureOf(second.window()));

        // With the engine at its end and automatic advance off, a timer left running would query
        // the engine and report NOTIFY_ENDED while the messages are pumped. Silence therefore
        // means that the timer is gone.
        doubles().atEnd = 1;
        clearCalls();
        clearNotifications();
        pump(1200);
        EXPECT_EQ(0, countOf(DOUBLE_ENGINE_CONTROL)) << "no monitor ticks after the stop";
        EXPECT_TRUE(notificationsOf(NOTIFY_ENDED).empty());
        EXPECT_EQ(0, second.saw(kNotifyMessage, NOTIFY_ENDED));
    }
}

// COM is undone only as far as this plug-in's own CoInitialize took it: the host's own COM use
// (OLE clipboard, drag and drop) goes on after any teardown.
TEST_F(StartupTeardown, TeardownUndoesOnlyTheComItsStartUpsTook) {
    struct Case {
        const char* name;
        HRESULT (*hostTakes)(); // the host's own COM before the plug-in; null for none
        int startUps, teardowns;
        bool hostsComAfter;
    };
    // In the first case CoInitialize fails, because the thread already has the other apartment
    // kind, so there is nothing to undo. In the second the count goes from 1 to 2, the first
    // teardown brings it back to 1, and the second must leave it there. In the last, two start-ups
    // take two initialisations, and a single teardown has to undo both.
    const Case cases[] = {
        {"a thread in the multithreaded apartment",
         [] { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }, 1, 1, true},
        {"the host's own apartment, teardown twice", [] { return CoInitialize(nullptr); }, 1, 2,
         true},
        {"the host's own apartment, teardown without start-up",
         [] { return CoInitialize(nullptr); }, 0, 1, true},
        {"no COM of the host's, two start-ups and one teardown", nullptr, 2, 1, false},
    };
    ComProbe com;
    ASSERT_TRUE(com.available());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloadPlugin();
        com.uninitialiseAll();
        if (c.hostTakes != nullptr) {
            ASSERT_TRUE(SUCCEEDED(c.hostTakes()));
        }
        for (int i = 0; i < c.startUps; ++i)
            ASSERT_TRUE(initPlayer());
        for (int i = 0; i < c.teardowns; ++i)
            ASSERT_EQ(1, call(VOD_TEARDOWN));
        EXPECT_EQ(c.hostsComAfter, com.initialised());
        // Gives back what the case took in the host's name, so that the tests that follow do not
        // inherit it.
        com.uninitialiseAll();
    }
}
