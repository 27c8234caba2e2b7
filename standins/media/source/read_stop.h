// A stop for the reads of one open: a source whose reads can wait (a server that is slow to
// send) watches it, and whoever ends the open (a close, the next open, the player's end) raises
// it from its own thread before it waits for the worker. From then on every read of the open
// ends at once, with the end of the data; nothing is read again until the next open, which has
// a stop of its own.
#pragma once

#include <windows.h>

#include <memory>

namespace standin {

class ReadStop {
  public:
    ReadStop() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~ReadStop() {
        if (event_ != nullptr) {
            CloseHandle(event_);
        }
    }
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // From any thread.
    void raise() {
        InterlockedExchange(&raised_, 1);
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
};

using ReadStopHandle = std::shared_ptr<ReadStop>;

} // namespace standin
