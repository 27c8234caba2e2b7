// The soak's randomness: seeded generators that give the same numbers on every machine, so that
// a seed names one run.
#pragma once

#include <stddef.h>
#include <stdint.h>

class SoakRandom {
  public:
    explicit SoakRandom(uint64_t seed = 0) : state_(seed) {}

    // splitmix64: every seed, 0 included, gives a full-period stream.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    int32_t any() { return static_cast<int32_t>(next()); }

    template <class T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

  private:
    uint64_t state_;
};
