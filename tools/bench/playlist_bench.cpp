// How long VOD_SET_PLAYLIST's split of a 100,000-entry, 10 MB list text takes, with a lookup of
// every entry, next to one memchr pass over the same bytes; and how many heap bytes the
// playlist holds per entry beyond the entry's own text.
#include "playlist/Playlist.h"
#include "playlist/list_text.h"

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

// Entries shaped like real ones: a path of about 100 characters, each different.
std::string listText(const char* separator) {
    std::string text;
    text.reserve(kEntries * (kEntryLength + 2));
    char entry[kEntryLength + 1];
    for (int i = 0; i < kEntries; ++i) {
        int length = snprintf(entry, sizeof entry, "D:\\vod\\library\\collection_%04d\\title_%06d_",
                              i / 1000, i);
        while (static_cast<size_t>(length) < kEntryLength - 4) {
            entry[length] = static_cast<char>('a' + (i + length) % 26);
            ++length;
        }
        memcpy(entry + length, ".mpg", 5);
        if (i != 0) {
            text += separator;
        }
        text += entry;
    }
    return text;
}

void parseAndLookUp(benchmark::State& state, const std::string* text) {
    std::vector<char> buffer(text->size() + 1);
    Playlist playlist;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(buffer.data(), text->c_str(), buffer.size());
        state.ResumeTiming();

        parseListText(playlist, buffer.data());
        for (int32_t i = 0; i < playlist.count; ++i) {
            benchmark::DoNotOptimize(playlist.at(i)[0]);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text->size()));
}

void memchrPass(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        // A byte the text does not hold, so the whole text is read.
        benchmark::DoNotOptimize(memchr(text->data(), '\x01', text->size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text->size()));
}

// The console output as usual, plus each run's real time per iteration, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> milliseconds;
};

struct HeapUse {
    long long usable;    // the blocks' usable sizes, from the operator new count
    long long allocated; // in-use heap and mapped blocks, from mallinfo2
};

long long mallocInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Heap bytes a freshly split playlist holds beyond its entries' own texts (length + 1 each).
HeapUse overheadPerEntry(const std::string& text) {
    std::vector<char> buffer(text.c_str(), text.c_str() + text.size() + 1);
    Playlist* playlist = new Playlist;

    const long long mallocBefore = mallocInUse();
    liveBytes = 0;
    counting = true;
    parseListText(*playlist, buffer.data());
    counting = false;
    const long long mallocAfter = mallocInUse();

    long long textBytes = 0;
    for (int32_t i = 0; i < playlist->count; ++i) {
        textBytes += static_cast<long long>(strlen(playlist->at(i)) + 1);
    }
    const long long entries = playlist->count;
    delete playlist;
    return {(liveBytes - textBytes) / entries, (mallocAfter - mallocBefore - textBytes) / entries};
}

} // namespace

int main(int argc, char** argv) {
    const std::string bars = listText("|");
    const std::string crlf = listText("\r\n");

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("split+lookup/bars", parseAndLookUp, &bars)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memchr/bars", memchrPass, &bars)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("split+lookup/crlf", parseAndLookUp, &crlf)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memchr/crlf", memchrPass, &crlf)->Unit(benchmark::kMillisecond);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\n%d entries of %zu characters: %zu bytes with '|', %zu with CR LF\n", kEntries,
           kEntryLength, bars.size(), crlf.size());
    for (const char* variant : {"bars", "crlf"}) {
        const double split = reporter.milliseconds[std::string("split+lookup/") + variant];
        const double scan = reporter.milliseconds[std::string("memchr/") + variant];
        if (split > 0 && scan > 0) {
            printf("%-4s: split + lookups %.2f ms, one memchr pass %.3f ms, ratio %.1f\n", variant,
                   split, scan, split / scan);
        }
    }
    const HeapUse heap = overheadPerEntry(bars);
    printf("heap per entry beyond its text: %lld bytes handed out by operator new, "
           "%lld bytes of malloc's heap (with its chunk headers)\n",
           heap.usable, heap.allocated);

    benchmark::Shutdown();
    return 0;
}
