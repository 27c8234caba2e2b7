// A stop for the reads of one open: a source whose reads can wait (a server that is slow to
// send) watches it, and whoever ends the open (a close, the next open, the player's end) raises
// it from its own thread before it waits for the worker. From then on every read of the open
// ends at once, with the end of the data; nothing is read again until the next open, which has
// a stop of its own. The same reads say through it when they wait for their bytes, so that the
// player can show that it waits.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace standin {

class ReadStop {
  public:
    ReadStop() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        InitializeCriticalSection(&lock_);
    }
    ~ReadStop() {
        if (event_ != nullptr) {
            CloseHandle(event_);
        }
        DeleteCriticalSection(&lock_);
    }
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // Told, from a reader's thread, when the reads start and stop waiting for their bytes
    // while the open plays (a stall), until the stop is raised. Set before the open.
    using WaitListener = std::function<void(bool waiting)>;
    void setWaitListener(WaitListener listener) { listener_ = std::move(listener); }
    // A read starts (true) or stops (false) waiting; the listener hears when the first one
    // starts and when the last one stops.
    void readWaits(bool waiting) {
        EnterCriticalSection(&lock_);
        const int before = waiting_;
        waiting_ += waiting ? 1 : -1;
        if (!raised() && listener_ && (before == 0) != (waiting_ == 0)) {
            listener_(waiting_ != 0);
        }
        LeaveCriticalSection(&lock_);
    }

    // A read that told it waits still does (every so often): the listener hears it again, so
    // that what shows the wait stays shown.
    void stillWaiting() {
        EnterCriticalSection(&lock_);
        if (!raised() && listener_ && waiting_ > 0) {
            listener_(true);
        }
        LeaveCriticalSection(&lock_);
    }

    // From any thread. Once it returns, the listener is not called again.
    void raise() {
        EnterCriticalSection(&lock_);
        InterlockedExchange(&raised_, 1);
        LeaveCriticalSection(&lock_);
        if (event_ != nullptr) {
            SetEvent(event_);
        }
    }
    bool raised() const { return InterlockedCompareExchange(&raised_, 0, 0) != 0; }
    // Signalled once raised: for waits that watch it beside something else.
    HANDLE event() const { return event_; }
    // Waits up to ms, or until raised; true when raised.
    bool sleep(DWORD ms) const {
        return event_ != nullptr ? WaitForSingleObject(event_, ms) == WAIT_OBJECT_0 : raised();
    }

  private:
    mutable volatile LONG raised_ = 0;
    HANDLE event_;
    CRITICAL_SECTION lock_; // the listener is called under it
    WaitListener listener_;
    int waiting_ = 0;
};

using ReadStopHandle = std::shared_ptr<ReadStop>;

} // namespace standin
