// Media time of a stream whose units last scale / rate seconds each (the stream header of an AVI
// file), worked out without overflow whatever the header says.
#pragma once

#include <cstdint>

namespace standin {

// The longest time the engine reports: its control codes carry 32-bit milliseconds.
constexpr int64_t kMaxMediaMs = 0x7FFFFFFF;

// Milliseconds from the start to unit `units`, rounded down and held to kMaxMediaMs; 0 when
// scale or rate is 0.
int64_t unitsToMs(uint32_t units, uint32_t scale, uint32_t rate);

// The unit that is showing at ms (negative: 0); 0 when scale or rate is 0.
int64_t msToUnits(int64_t ms, uint32_t scale, uint32_t rate);

} // namespace standin
