// xoshiro256** seeded through splitmix64, so every seed (0 included) gives a full state.
#include "platform/random.h"

#include <cmath>

namespace engine {
namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) {
    for (uint64_t& s : state_) s = SplitMix(seed);
}

RandomState Random::State() const {
    RandomState state;
    for (int i = 0; i < 4; ++i) state.words[i] = state_[i];
    return state;
}

void Random::SetState(const RandomState& state) {
    if (state == RandomState{}) return Seed(0);
    for (int i = 0; i < 4; ++i) state_[i] = state.words[i];
}

uint64_t Random::NextU64() {
    uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

float Random::Value() {
    // 24 random bits fill a float's mantissa exactly, so the result is never 1.
    return static_cast<float>(NextU64() >> 40) * (1.0f / 16777216.0f);
}

double Random::NextDouble() {
    return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The span can exceed the int range (e.g. INT_MIN..INT_MAX), so it is computed in 64 bits.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Rejection keeps the draw unbiased.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = NextU64();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::Range(float min, float max) {
    if (!(max > min)) return min;
    // In double, so the span of two far-apart floats (up to the whole float range) stays
    // finite instead of collapsing every draw onto the top end.
    double span = static_cast<double>(max) - static_cast<double>(min);
    float r = static_cast<float>(static_cast<double>(min) + span * Value());
    // Rounding can land on max; keep the upper bound excluded.
    return r < max ? r : std::nextafter(max, min);
}

}  // namespace engine
