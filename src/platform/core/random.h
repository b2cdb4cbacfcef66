// Seedable random numbers. One generator per world so runs repeat for a seed.
// Pcg32 is O'Neill's PCG-XSH-RR 64/32 (pcg32_srandom_r / pcg32_random_r).
#pragma once

#include <cstdint>

namespace eng {

class Pcg32 {
public:
    Pcg32() { Seed(0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL); }
    Pcg32(uint64_t initState, uint64_t initSeq) { Seed(initState, initSeq); }

    void Seed(uint64_t initState, uint64_t initSeq) {
        state_ = 0u;
        inc_ = (initSeq << 1u) | 1u;
        Next();
        state_ += initState;
        Next();
    }

    uint32_t Next() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) { gen_.Seed(seed, 0x14057b7ef767814fULL); }

    // Integer in [lo, hi): the upper bound is excluded; hi <= lo gives lo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
        return static_cast<int>(lo + static_cast<int64_t>(gen_.Next() % span));
    }
    // Float in [lo, hi]: both bounds included.
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    // Float in [0, 1], both included.
    float Value() { return static_cast<float>(gen_.Next()) / 4294967295.0f; }

private:
    Pcg32 gen_;
};

}  // namespace eng
