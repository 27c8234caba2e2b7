// Faults of the closed libraries inside the guarded calls: the open sequence, pause, stop and
// teardown. A library built by Microsoft's compiler throws as an OS exception (0xE06D7363), and
// a broken one faults outright; either way the command returns its documented result, leaves the
// documented state and the host's process goes on. Every call() also checks that the host's
// stack pointer and callee-saved registers came back intact, which a guard that jumps out of the
// faulting call must get right.
#include "host_fixture.h"

#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

struct FaultKind {
    const char* name;
    int kind;
};
const FaultKind kFaultKinds[] = {
    {"MSVC throw", DOUBLE_FAULT_MSVC_THROW},
    {"access violation", DOUBLE_FAULT_ACCESS_VIOLATION},
};

const char kEntry[] = "C:\\media\\a.mpg";

class GuardTest : public HostTest {
  protected:
    // Runs body once for each kind of fault, each time with a fresh plug-in in a fresh host.
    void forEachFault(const std::function<void(int kind)>& body) {
        for (const FaultKind& fault : kFaultKinds) {
            SCOPED_TRACE(fault.name);
            reloadPlugin();
            body(fault.kind);
            if (HasFatalFailure())
                return;
        }
    }
    int playFile(int autoPlay) {
        return call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(kEntry), autoPlay);
    }
    WNDPROC hostProcedure() const {
        return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host(), GWLP_WNDPROC));
    }
    const DoubleCall* lastEngineCall() {
        for (int i = doubles().logCount - 1; i >= 0; --i)
            if (doubles().log[i].library == DOUBLE_BRASTEL)
                return &doubles().log[i];
        return nullptr;
    }
    int engineControls(int code) const {
        int n = 0;
        for (const DoubleCall* c : callsTo(DOUBLE_ENGINE_CONTROL))
            n += c->args[0] == code;
        return n;
    }
    // The playback monitor asks the engine about the end on every 500 ms tick.
    bool monitorTicks() {
        clearCalls();
        return pumpUntil([&] { return engineControls(ENGINE_AT_END) > 0; }, 3000);
    }
};

} // namespace

// ---- The open sequence -------------------------------------------------------------------------

using GuardOpenSequence = GuardTest;

TEST_F(GuardOpenSequence, AFaultInEngineOpenOpensNothingAndTheNextTryWorks) {
    forEachFault([&](int kind) {
        const WNDPROC own = hostProcedure();
        ASSERT_TRUE(initPlayer());
        doubles().fault[DOUBLE_ENGINE_OPEN] = {kind, 1};
        clearCalls();

        EXPECT_EQ(1, playFile(1)) << "a caught fault counts as an open: the command lays out";
        EXPECT_THAT(operations(DOUBLE_BRASTEL), ElementsAre("Brastel.open"));
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        EXPECT_EQ(0, call(VOD_IS_PLAYING));
        EXPECT_TRUE(notifications().empty());
        EXPECT_EQ(own, hostProcedure()) << "no subclass without an open file";
        RECT r = childRect(videoWindow());
        EXPECT_TRUE(IsWindowVisible(videoWindow())) << "laid out as a file without picture";
        EXPECT_EQ(0, r.right - r.left);
        EXPECT_EQ(0, r.bottom - r.top);

        EXPECT_EQ(1, playFile(1)) << "the same entry on the next try";
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        EXPECT_EQ(1, call(VOD_IS_PLAYING));
        EXPECT_EQ(1u, notificationsOf(NOTIFY_OPENED).size());
    });
}

TEST_F(GuardOpenSequence, AFaultLaterInTheOpenLeavesTheFileMarkedOpen) {
    struct Case {
        const char* name;
        int op, onCall, faultingCode; // faultingCode: the control code of the faulting call
        bool reachedNotification;     // the fault came after NOTIFY_OPENED, subclass, monitor
        int durationSec;
    };
    // Control 22 (picture size) is the open's first control call, 19 (length) its second.
    const Case cases[] = {
        {"length", DOUBLE_ENGINE_CONTROL, 2, ENGINE_LENGTH_MS, false, 0},
        {"play", DOUBLE_ENGINE_PLAY, 1, -1, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forEachFault([&](int kind) {
            const WNDPROC own = hostProcedure();
            ASSERT_TRUE(initPlayer());
            doubles().fault[c.op] = {kind, c.onCall};

            EXPECT_EQ(1, playFile(1));
            const DoubleCall* last = lastEngineCall();
            ASSERT_NE(nullptr, last);
            EXPECT_EQ(c.op, last->op) << "the open ended at the faulting call";
            if (c.faultingCode >= 0) {
                EXPECT_EQ(c.faultingCode, last->args[0]);
            }

            EXPECT_EQ(1, call(VOD_IS_OPEN)) << "marked open before the fault";
            EXPECT_EQ(0, call(VOD_IS_PLAYING)) << "never started";
            EXPECT_EQ(1, call(VOD_HAS_VIDEO));
            EXPECT_EQ(c.durationSec, call(VOD_GET_DURATION));
            EXPECT_EQ(c.reachedNotification ? 1u : 0u, notificationsOf(NOTIFY_OPENED).size());
            EXPECT_EQ(c.reachedNotification, own != hostProcedure());
            RECT r = childRect(videoWindow());
            EXPECT_EQ(800, r.right - r.left) << "the 640 x 480 picture is laid out";
            EXPECT_EQ(599, r.bottom - r.top);
            if (c.reachedNotification) {
                EXPECT_TRUE(monitorTicks()) << "the monitor armed before the fault keeps running";
            }

            EXPECT_EQ(1, call(VOD_STOP)) << "the file that stayed open closes";
            EXPECT_EQ(0, call(VOD_IS_OPEN));
            EXPECT_EQ(own, hostProcedure());
        });
    }
}

// ---- Pause -------------------------------------------------------------------------------------

using GuardPause = GuardTest;

TEST_F(GuardPause, AFaultInPauseKeepsPlayingAndPostsNothing) {
    forEachFault([&](int kind) {
        ASSERT_TRUE(initPlayer());
        ASSERT_EQ(1, playFile(1));
        clearNotifications();
        doubles().fault[DOUBLE_ENGINE_PAUSE] = {kind, 1};

        EXPECT_EQ(1, call(VOD_PAUSE));
        pump();
        EXPECT_EQ(1, countOf(DOUBLE_ENGINE_PAUSE));
        EXPECT_EQ(1, call(VOD_IS_PLAYING));
        EXPECT_TRUE(notifications().empty());

        EXPECT_EQ(1, call(VOD_PAUSE)) << "the engine pauses on the next request";
        pump();
        EXPECT_EQ(0, call(VOD_IS_PLAYING));
        ASSERT_EQ(1u, notifications().size());
        EXPECT_EQ(NOTIFY_PAUSED, notifications()[0].code);
        EXPECT_FALSE(notifications()[0].sent);
    });
}

// ---- Stop --------------------------------------------------------------------------------------

using GuardStop = GuardTest;

TEST_F(GuardStop, AFaultInCloseLeavesTheFileOpenWatchedAndSubclassed) {
    forEachFault([&](int kind) {
        const WNDPROC own = hostProcedure();
        ASSERT_TRUE(initPlayer());
        ASSERT_EQ(1, playFile(1));
        doubles().fault[DOUBLE_ENGINE_CLOSE] = {kind, 1};

        EXPECT_EQ(0, call(VOD_STOP));
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        EXPECT_EQ(1, call(VOD_IS_PLAYING));
        EXPECT_EQ(60, call(VOD_GET_DURATION));
        EXPECT_TRUE(IsWindowVisible(videoWindow()));
        EXPECT_NE(own, hostProcedure());
        // Host menu commands still reach the video window: the mute item toggles mute.
        SendMessageA(host(), WM_COMMAND, VOD_MENU_MUTE, 0);
        EXPECT_EQ(1, call(VOD_IS_MUTED));
        EXPECT_TRUE(monitorTicks());

        doubles().fault[DOUBLE_ENGINE_CLOSE] = {};
        EXPECT_EQ(1, call(VOD_STOP)) << "the engine closes on the next request";
        EXPECT_EQ(0, call(VOD_IS_OPEN));
        EXPECT_EQ(own, hostProcedure());
        EXPECT_FALSE(IsWindowVisible(videoWindow()));
    });
}

// ---- Teardown ----------------------------------------------------------------------------------

using GuardTeardown = GuardTest;

TEST_F(GuardTeardown, AFaultSkipsTheRemainingStepsAndTheCommandStillReturnsOne) {
    struct Case {
        const char* name;
        int op;
        std::vector<std::string> calls;
        bool engineKept;
    };
    const std::string mixerGoes = "Velunor.destroyMixer", engineGoes = "Brastel.destroyEngine",
                      hookGoes = "Tamsic.removeHook";
    const Case cases[] = {
        {"destroyEngine", DOUBLE_DESTROY_ENGINE, {mixerGoes, engineGoes}, true},
        {"destroyMixer", DOUBLE_DESTROY_MIXER, {mixerGoes}, true},
        {"removeHook", DOUBLE_REMOVE_HOOK, {mixerGoes, engineGoes, hookGoes}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forEachFault([&](int kind) {
            ASSERT_TRUE(initPlayer());
            void* engine = lastCallTo(DOUBLE_ENGINE_INIT)->self;
            doubles().fault[c.op] = {kind, 1};
            clearCalls();

            EXPECT_EQ(1, call(VOD_TEARDOWN));
            EXPECT_EQ(c.calls, operations());

            // An engine whose release faulted is still the player's: a new start-up reuses it.
            clearCalls();
            ASSERT_TRUE(initPlayer());
            EXPECT_EQ(c.engineKept ? 0 : 1, countOf(DOUBLE_CREATE_ENGINE));
            EXPECT_EQ(c.engineKept, engine == lastCallTo(DOUBLE_ENGINE_INIT)->self);
            clearCalls();
            EXPECT_EQ(0, call(VOD_QUERY_44, -3)) << "the engine answers: the host goes on";
            EXPECT_EQ(1, countOf(DOUBLE_ENGINE_CONTROL));
        });
    }
}

TEST_F(GuardTeardown, AFaultInTheStopIsCaughtThereAndTheReleaseGoesOn) {
    forEachFault([&](int kind) {
        ASSERT_TRUE(initPlayer());
        ASSERT_EQ(1, playFile(1));
        doubles().fault[DOUBLE_ENGINE_CLOSE] = {kind, 1};
        clearCalls();

        EXPECT_EQ(1, call(VOD_TEARDOWN));
        EXPECT_THAT(operations(), ElementsAre("Brastel.close", "Velunor.destroyMixer",
                                              "Brastel.destroyEngine", "Tamsic.removeHook"));
        // The stop gave up where the engine faulted, so the file is still marked open; with
        // the engine gone nothing reaches it any more.
        EXPECT_EQ(1, call(VOD_IS_OPEN));
        clearCalls();
        EXPECT_EQ(0, call(VOD_STOP));
        EXPECT_EQ(0, doubles().logCount);
    });
}

// ---- Faults of the host's own code -------------------------------------------------------------
// The guards are for the libraries. A fault raised in the host's own code while a guarded
// operation lets it run (its notification handler, its timer inside the error box) is the
// host's: its own handler around the command sees it, as it would without the plug-in.

namespace {

void hostFault(int kind) {
    if (kind == DOUBLE_FAULT_MSVC_THROW) {
        static int thrownObject;
        const ULONG_PTR parameters[3] = {0x19930520, reinterpret_cast<ULONG_PTR>(&thrownObject), 0};
        RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, parameters);
    }
    // As the system raises it for a bad write; a real null write would trip the sanitizer
    // that one of the test builds carries.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

DWORD codeOf(int kind) {
    return kind == DOUBLE_FAULT_MSVC_THROW ? 0xE06D7363 : EXCEPTION_ACCESS_VIOLATION;
}

// A message the host posts itself; the error box's loop dispatches it to the host's window.
constexpr int kHostsOwnCode = 99;

} // namespace

using GuardHostFaults = GuardTest;

TEST_F(GuardHostFaults, ReachTheHostsOwnHandlerAndThePlayerGoesOn) {
    const char* const places[] = {"NOTIFY_OPENED", "a message inside the error box"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        const bool inErrorBox = place == places[1];
        forEachFault([&](int kind) {
            const WNDPROC own = hostProcedure();
            ASSERT_TRUE(initPlayer());
            if (inErrorBox) {
                doubles().result[DOUBLE_ENGINE_OPEN] = 0;
                onNotification(kHostsOwnCode, [&](const Notification&) { hostFault(kind); });
                PostMessageA(host(), kNotifyMessage, kHostsOwnCode, 0);
            } else {
                onNotification(NOTIFY_OPENED, [&](const Notification&) { hostFault(kind); });
            }
            // The host's own handler around the command; the entry is called directly, since
            // the host's handler leaves it by a jump.
            auto entry = procAddress<VodHandleCommandFn>(plugin(), VOD_EXPORT_NAME);
            const int text = static_cast<int>(reinterpret_cast<intptr_t>(kEntry));
            EXPECT_EQ(codeOf(kind), osExceptionFrom([&] { entry(host(), VOD_PLAY_FILE, text, 1); }))
                << "the host's handler sees its own fault";

            // The player goes on from where the host left it.
            onNotification(NOTIFY_OPENED, [](const Notification&) {});
            doubles().result[DOUBLE_ENGINE_OPEN] = 1;
            pump(inErrorBox ? 1200 : 0); // the box closes by itself
            call(VOD_STOP);
            EXPECT_EQ(0, call(VOD_IS_OPEN));
            EXPECT_EQ(own, hostProcedure());
            EXPECT_EQ(1, playFile(1));
            EXPECT_EQ(1, call(VOD_IS_PLAYING));
            EXPECT_EQ(1, call(VOD_STOP));
            // And the libraries' faults are still caught.
            doubles().fault[DOUBLE_ENGINE_OPEN] = {kind, 0};
            EXPECT_EQ(1, playFile(1)) << "a fault in the engine's open counts as an open";
            EXPECT_EQ(0, call(VOD_IS_OPEN));
        });
    }
}
