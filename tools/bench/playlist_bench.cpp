// How long VOD_SET_PLAYLIST's split of a 100,000-entry, 10 MB list text takes, next to one memchr
// pass plus one memcpy of the same bytes; what one lookup costs at the start and at the end of
// the list; and how many heap bytes the playlist holds for the list, against the text's size.
// Prints its method, its rounds and their range; never fails on speed.
#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include "bench_rounds.h"
#include "list_texts.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

// ---- Heap accounting -------------------------------------------------------------------------
// Every operator new of this program is replaced by one that, while counting is on, adds the
// usable size of each block to liveBytes (and operator delete subtracts it). The usable size is
// what the allocator really reserved for the request; malloc's own chunk headers are not in
// it, so mallinfo2 is read as well, which sees them.

namespace {
bool counting = false;
long long liveBytes = 0;

void* countedAllocate(size_t size) noexcept {
    void* p = malloc(size == 0 ? 1 : size);
    if (p != nullptr && counting) {
        liveBytes += static_cast<long long>(malloc_usable_size(p));
    }
    return p;
}

void countedFree(void* p) noexcept {
    if (p != nullptr && counting) {
        liveBytes -= static_cast<long long>(malloc_usable_size(p));
    }
    free(p);
}

void* allocateOrThrow(size_t size) {
    void* p = countedAllocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
} // namespace

void* operator new(size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](size_t size) {
    return allocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}

namespace {

constexpr int kEntries = 100000;
constexpr size_t kEntryLength = 100;
constexpr int kRounds = 15;
constexpr int kTriesPerRound = 5; // each figure of a round: the fastest of these
constexpr int kLookups = 10000000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct SplitRound {
    double splitMs = 1e9; // parseListText of the host's text, replacing the list of the try before
    double scanMs = 1e9;  // one memchr pass over the text plus one memcpy of it, after a split
    double warmMs = 1e9;  // the same again and again: the text and its copy in the caches
};

// One pass that reads every byte of the text and one copy of it: what the split is set against.
void scanAndCopy(const std::string& text, std::vector<char>& copy) {
    // A byte the text does not hold, so the whole text is read.
    benchmark::DoNotOptimize(memchr(text.data(), '\x01', text.size()));
    memcpy(copy.data(), text.c_str(), copy.size());
    benchmark::ClobberMemory();
}

// The split, the host's text freshly copied before each try (untimed), as a host hands a new
// list, each try followed by the pass and the copy it is set against; then that pass and copy
// alone, one try after the other, as they run with the 10 MB in the caches (32 MB of L3 here).
SplitRound splitRound(const std::string& text, std::vector<char>& host, std::vector<char>& copy,
                      Playlist& playlist) {
    SplitRound round;
    for (int i = 0; i < kTriesPerRound; ++i) {
        memcpy(host.data(), text.c_str(), host.size());
        Clock::time_point start = Clock::now();
        parseListText(playlist, host.data());
        benchmark::DoNotOptimize(playlist.at(0));
        round.splitMs = std::min(round.splitMs, msSince(start));

        start = Clock::now();
        scanAndCopy(text, copy);
        round.scanMs = std::min(round.scanMs, msSince(start));
    }
    for (int i = 0; i < kTriesPerRound; ++i) {
        const Clock::time_point start = Clock::now();
        scanAndCopy(text, copy);
        round.warmMs = std::min(round.warmMs, msSince(start));
    }
    return round;
}

// Nanoseconds of one lookup at a fixed place of a split list.
double lookUpNs(const Playlist& playlist, int32_t index) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        benchmark::DoNotOptimize(playlist.at(index));
    }
    return msSince(start) * 1e6 / kLookups;
}

struct HeapUse {
    long long usable;    // the blocks' usable sizes, from the operator new count
    long long allocated; // in-use heap and mapped blocks, from mallinfo2
};

long long mallocInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Heap bytes a playlist holds for text once split; and what it still holds once a one-entry
// list has replaced it.
struct HeldMemory {
    HeapUse list;
    HeapUse afterReplacing;
};

HeldMemory heldBy(const std::string& text) {
    std::vector<char> buffer(text.c_str(), text.c_str() + text.size() + 1);
    char oneEntry[] = "D:\\vod\\a.mpg";
    Playlist* playlist = new Playlist;

    const long long mallocBefore = mallocInUse();
    liveBytes = 0;
    counting = true;
    parseListText(*playlist, buffer.data());
    HeldMemory held;
    held.list = {liveBytes, mallocInUse() - mallocBefore};
    parseListText(*playlist, oneEntry);
    held.afterReplacing = {liveBytes, mallocInUse() - mallocBefore};
    counting = false;
    delete playlist;
    return held;
}

} // namespace

int main() {
    const std::string bars = benchListText(kEntries, kEntryLength, "|");
    const std::string crlf = benchListText(kEntries, kEntryLength, "\r\n");

    std::printf("playlist_bench: %d rounds. Each round splits a list of %d entries of %zu "
                "characters %d times (parseListText; the host's text copied before each try, "
                "untimed), each split followed by one memchr pass over the same text plus one "
                "memcpy of it into a buffer; then that pass and copy %d times alone, with the text "
                "in the caches; each figure the fastest of its tries (steady_clock), each ratio "
                "taken within the round. Then %d lookups at each of three places, a round each. "
                "Figures: median (lowest-highest) of the rounds.\n\n",
                kRounds, kEntries, kEntryLength, kTriesPerRound, kTriesPerRound, kLookups);
    std::printf("%d entries of %zu characters: %zu bytes with '|', %zu with CR LF\n", kEntries,
                kEntryLength, bars.size(), crlf.size());
    for (const std::string* text : {&bars, &crlf}) {
        std::vector<char> host(text->size() + 1);
        std::vector<char> copy(text->size() + 1);
        Playlist playlist;
        std::vector<double> split, scan, warm, ratio, warmRatio;
        for (int round = 0; round < kRounds; ++round) {
            const SplitRound r = splitRound(*text, host, copy, playlist);
            split.push_back(r.splitMs);
            scan.push_back(r.scanMs);
            warm.push_back(r.warmMs);
            ratio.push_back(r.splitMs / r.scanMs);
            warmRatio.push_back(r.splitMs / r.warmMs);
        }
        std::printf("%-4s: split %s ms\n"
                    "      one memchr pass + one memcpy after each split %s ms: ratio %s\n"
                    "      the same with the text in the caches %s ms: ratio %s\n",
                    text == &bars ? "bars" : "crlf", bench::shown(split).c_str(),
                    bench::shown(scan).c_str(), bench::shown(ratio).c_str(),
                    bench::shown(warm).c_str(), bench::shown(warmRatio).c_str());
    }

    std::vector<char> barsBuffer(bars.c_str(), bars.c_str() + bars.size() + 1);
    Playlist barsList;
    parseListText(barsList, barsBuffer.data());
    const int32_t places[] = {0, barsList.count() / 2, barsList.count() - 1};
    std::vector<double> lookups[3];
    for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < 3; ++p) {
            lookups[p].push_back(lookUpNs(barsList, places[p]));
        }
    }
    std::printf("at(i): %s ns at entry 0, %s ns at %d, %s ns at %d\n",
                bench::shown(lookups[0]).c_str(), bench::shown(lookups[1]).c_str(), places[1],
                bench::shown(lookups[2]).c_str(), places[2]);

    const HeldMemory held = heldBy(bars);
    std::printf("held for the '|' list: %lld bytes handed out by operator new = %.3f x the text, "
                "%lld bytes of malloc's heap (with its chunk headers) = %.3f x\n",
                held.list.usable, double(held.list.usable) / double(bars.size()),
                held.list.allocated, double(held.list.allocated) / double(bars.size()));
    std::printf("held once a one-entry list replaced it: %lld bytes (operator new), %lld bytes "
                "(malloc)\n",
                held.afterReplacing.usable, held.afterReplacing.allocated);
    return 0;
}
