// How long VOD_SET_PLAYLIST's split of a 100,000-entry, 10 MB list text takes, next to one memchr
// pass plus one memcpy of the same bytes; what one lookup costs at the start and at the end of
// the list; and how many heap bytes the playlist holds for the list, against the text's size.
#include "playlist/Playlist.h"
#include "playlist/list_text.h"

#include "list_texts.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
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

// The host's text freshly copied before each timed split, as a host hands a new list.
void split(benchmark::State& state, const std::string* text) {
    std::vector<char> buffer(text->size() + 1);
    Playlist playlist;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(buffer.data(), text->c_str(), buffer.size());
        state.ResumeTiming();

        parseListText(playlist, buffer.data());
        benchmark::DoNotOptimize(playlist.at(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text->size()));
}

// What the split is set beside: one pass that reads every byte and one copy of the text.
void memchrAndMemcpy(benchmark::State& state, const std::string* text) {
    std::vector<char> copy(text->size() + 1);
    for (auto _ : state) {
        // A byte the text does not hold, so the whole text is read.
        benchmark::DoNotOptimize(memchr(text->data(), '\x01', text->size()));
        memcpy(copy.data(), text->c_str(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text->size()));
}

// One lookup at a fixed place of a split list: the same at the first entry as at the last.
void lookUp(benchmark::State& state, const Playlist* playlist, int32_t index) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(playlist->at(index));
    }
}

// The console output as usual, plus each run's real time per iteration, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times; // in each benchmark's own unit: ms for splits, ns for at
};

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

int main(int argc, char** argv) {
    const std::string bars = benchListText(kEntries, kEntryLength, "|");
    const std::string crlf = benchListText(kEntries, kEntryLength, "\r\n");
    std::vector<char> barsBuffer(bars.c_str(), bars.c_str() + bars.size() + 1);
    Playlist barsList;
    parseListText(barsList, barsBuffer.data());

    benchmark::Initialize(&argc, argv);
    for (const std::string* text : {&bars, &crlf}) {
        const std::string variant = text == &bars ? "bars" : "crlf";
        benchmark::RegisterBenchmark(("split/" + variant).c_str(), split, text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memchr+memcpy/" + variant).c_str(), memchrAndMemcpy, text)
            ->Unit(benchmark::kMillisecond);
    }
    const int32_t places[] = {0, barsList.count() / 2, barsList.count() - 1};
    for (int32_t index : places) {
        benchmark::RegisterBenchmark(("at/" + std::to_string(index)).c_str(), lookUp, &barsList,
                                     index);
    }

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\n%d entries of %zu characters: %zu bytes with '|', %zu with CR LF\n", kEntries,
           kEntryLength, bars.size(), crlf.size());
    for (const char* variant : {"bars", "crlf"}) {
        const double splitMs = reporter.times[std::string("split/") + variant];
        const double scanMs = reporter.times[std::string("memchr+memcpy/") + variant];
        if (splitMs > 0 && scanMs > 0) {
            printf("%-4s: split %.2f ms, one memchr pass + one memcpy %.2f ms, ratio %.2f\n",
                   variant, splitMs, scanMs, splitMs / scanMs);
        }
    }
    printf("at(i): %.2f ns at entry 0, %.2f ns at %d, %.2f ns at %d\n", reporter.times["at/0"],
           reporter.times["at/" + std::to_string(places[1])], places[1],
           reporter.times["at/" + std::to_string(places[2])], places[2]);
    const HeldMemory held = heldBy(bars);
    printf("held for the '|' list: %lld bytes handed out by operator new = %.3f x the text, "
           "%lld bytes of malloc's heap (with its chunk headers) = %.3f x\n",
           held.list.usable, double(held.list.usable) / double(bars.size()), held.list.allocated,
           double(held.list.allocated) / double(bars.size()));
    printf("held once a one-entry list replaced it: %lld bytes (operator new), %lld bytes "
           "(malloc)\n",
           held.afterReplacing.usable, held.afterReplacing.allocated);

    benchmark::Shutdown();
    return 0;
}
