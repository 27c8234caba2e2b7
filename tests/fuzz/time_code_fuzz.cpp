// Media times: the plug-in's seconds of a DVD navigator's time code and the seek target it
// builds, the stand-in navigator's conversions between milliseconds and time codes, and the
// stand-in engine's between a stream's units (scale / rate seconds each, from a file's header)
// and milliseconds. Input: a time code (4 bytes), seconds (4), frames (1), milliseconds (8), a
// frame period in ms (2); then units, scale and rate (4 each) and milliseconds (8).
#include "fuzz_check.h"

#include "dvd/timecode.h"
#include "media/source/stream_time.h"
#include "nuvaro/disc_map.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace {

std::string shown(const DvdTimeCode& t) {
    return std::to_string(t.hours) + ":" + std::to_string(t.minutes) + ":" +
           std::to_string(t.seconds) + "." + std::to_string(t.frames);
}

void checkPluginTimeCodes(const DvdTimeCode& time, uint32_t seconds, uint8_t frames) {
    const uint64_t expected = uint64_t(time.hours) * 3600 + time.minutes * 60 + time.seconds;
    FUZZ_CHECK(timeCodeSeconds(time) == expected, "seconds of " + shown(time));

    const DvdTimeCode target = timeCodeAt(seconds, frames);
    FUZZ_CHECK(target.frames == frames, "the seek target keeps the frames");
    FUZZ_CHECK(target.minutes < 60 && target.seconds < 60,
               "minutes and seconds of " + std::to_string(seconds) + " below 60: " + shown(target));
    FUZZ_CHECK(target.hours == uint8_t(seconds / 3600), "hours are the low 8 bits");
    if (seconds < 256u * 3600) {
        FUZZ_CHECK(timeCodeSeconds(target) == seconds,
                   std::to_string(seconds) + " s round trip gives " + shown(target));
    }
}

// The navigator counts frames at 1000 / period frames a second, as it does for the first
// chapter's frame period.
void checkNavigatorTimeCodes(int64_t ms, int period) {
    const int fps = period > 0 ? 1000 / period : 25;
    const DvdTimeCode time = nuvaro::toTimeCode(ms, fps);
    const int64_t clamped = ms < 0 ? 0 : ms;
    FUZZ_CHECK(time.minutes < 60 && time.seconds < 60,
               "minutes and seconds below 60: " + shown(time));
    const int64_t back = nuvaro::fromTimeCode(time, fps);
    FUZZ_CHECK(back >= 0, "a time code is never before 0");
    if (clamped < int64_t(256) * 3600 * 1000) {
        FUZZ_CHECK(back <= clamped && clamped / 1000 == back / 1000,
                   std::to_string(ms) + " ms at " + std::to_string(fps) + " fps is " + shown(time) +
                       ", back " + std::to_string(back) + " ms: not in the same second");
    } else {
        FUZZ_CHECK(time.hours == 255, "hours held to 255 for " + std::to_string(ms) + " ms");
    }
}

// Exact arithmetic in 128 bits against the engine's, which must neither overflow nor go
// beyond the 32-bit milliseconds its control codes carry.
void checkStreamTime(uint32_t units, uint32_t scale, uint32_t rate, int64_t ms) {
    const std::string stream = std::to_string(units) + " units of " + std::to_string(scale) + "/" +
                               std::to_string(rate) + " s";
    const int64_t time = standin::unitsToMs(units, scale, rate);
    if (scale == 0 || rate == 0) {
        FUZZ_CHECK(time == 0 && standin::msToUnits(ms, scale, rate) == 0, "no time without a rate");
        return;
    }
    const unsigned __int128 exact = (unsigned __int128)units * scale * 1000 / rate;
    const int64_t expected =
        exact > (unsigned __int128)standin::kMaxMediaMs ? standin::kMaxMediaMs : int64_t(exact);
    FUZZ_CHECK(time == expected, stream + " give " + std::to_string(time) + " ms, expected " +
                                     std::to_string(expected));

    const int64_t held = ms <= 0 ? 0 : ms > standin::kMaxMediaMs ? standin::kMaxMediaMs : ms;
    const int64_t unit = standin::msToUnits(ms, scale, rate);
    const unsigned __int128 exactUnit = (unsigned __int128)held * rate / ((uint64_t)scale * 1000);
    FUZZ_CHECK(unit >= 0 && (unsigned __int128)unit == exactUnit,
               std::to_string(ms) + " ms is unit " + std::to_string(unit) + " of " + stream);
    if (exactUnit <= UINT32_MAX) {
        FUZZ_CHECK(standin::unitsToMs(uint32_t(unit), scale, rate) <= held,
                   "the unit showing at a time starts no later than it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    DvdTimeCode time;
    time.hours = input.ConsumeIntegral<uint8_t>();
    time.minutes = input.ConsumeIntegral<uint8_t>();
    time.seconds = input.ConsumeIntegral<uint8_t>();
    time.frames = input.ConsumeIntegral<uint8_t>();
    const uint32_t seconds = input.ConsumeIntegral<uint32_t>();
    const uint8_t frames = input.ConsumeIntegral<uint8_t>();
    const int64_t ms = input.ConsumeIntegral<int64_t>();
    const int period = input.ConsumeIntegral<int16_t>();
    const uint32_t units = input.ConsumeIntegral<uint32_t>();
    const uint32_t scale = input.ConsumeIntegral<uint32_t>();
    const uint32_t rate = input.ConsumeIntegral<uint32_t>();
    const int64_t streamMs = input.ConsumeIntegral<int64_t>();

    checkPluginTimeCodes(time, seconds, frames);
    checkNavigatorTimeCodes(ms, period);
    checkStreamTime(units, scale, rate, streamMs);
    return 0;
}
