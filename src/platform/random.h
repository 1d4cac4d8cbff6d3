// A small seedable generator (xoshiro256**) with the engine's integer range rule:
// Range(min, max) draws from min up to but not including max; an empty range gives min.
#pragma once

#include <cstdint>

namespace engine {

// Everything a generator holds: a run's record keeps it, so a replay draws the same numbers.
struct RandomState {
    uint64_t words[4] = {};
    friend bool operator==(const RandomState& a, const RandomState& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.words[i] != b.words[i]) return false;
        }
        return true;
    }
};

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    void Seed(uint64_t seed);
    RandomState State() const;
    // An all-zero state would draw zeros for ever; it is taken as the state of seed 0.
    void SetState(const RandomState& state);
    uint64_t NextU64();
    // Uniform in [0, 1).
    float Value();
    // Uniform in [0, 1) with a double's 53 bits.
    double NextDouble();
    // Uniform integer in [min, max); min when max <= min.
    int Range(int min, int max);
    // Uniform float in [min, max); min when max <= min.
    float Range(float min, float max);

private:
    uint64_t state_[4] = {};
};

}  // namespace engine
