// "Is it still the same?" after a call that may have run the host's code.
//
// A call into a closed library, a notification sent to the host, a modal loop and a Win32 call
// that sends the host window messages may all run the host's code before they return, and the
// host may call any command from there: stop, open another file or a disc, move in the
// playlist, tear the player down. An operation of several steps therefore reads the generation
// of what it works on (PlayerState) before such a call and goes on after it only while that
// generation has not moved:
//
//     StillCurrent current(player.fileGeneration);
//     engine->open(...);
//     if (!current) return; // the host ended or replaced the file meanwhile
#pragma once

#include <stdint.h>

class StillCurrent {
  public:
    explicit StillCurrent(const uint32_t& generation)
        : generation_(generation), seen_(generation) {}
    explicit operator bool() const { return generation_ == seen_; }

  private:
    const uint32_t& generation_;
    uint32_t seen_;
};
