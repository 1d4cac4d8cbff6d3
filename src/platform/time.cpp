// Frame time bookkeeping.
#include "platform/time.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"

namespace engine {
namespace {

// Both checks are needed: infinity passes v > 0 by itself, and NaN or infinity would spoil the
// sums and divisions built on these values.
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// Zero is accepted: scaled time then stands still while realTime_ keeps counting.
void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) {
        Log("Time: refused time scale " + std::to_string(scale));
        return;
    }
    timeScale_ = scale;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (!PositiveFinite(seconds)) {
        Log("Time: refused fixed step " + std::to_string(seconds));
        return;
    }
    fixedDeltaTime_ = seconds;
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (!PositiveFinite(seconds)) {
        Log("Time: refused largest frame time " + std::to_string(seconds));
        return;
    }
    maximumDeltaTime_ = seconds;
}

// With a half step of about 8.33 ms, a 16.9 ms frame is 2.03 halves, within a tenth of a half step
// of 2, so it counts as exactly one step and no jitter builds up in owed_.
int StepPacer::Steps(float realDeltaTime, float largestFrameTime) {
    constexpr double kStep = kSimulationStep;
    constexpr double kHalf = kStep / 2.0;
    double dt = std::isfinite(realDeltaTime) && realDeltaTime > 0.0f ? realDeltaTime : 0.0;
    const double halves = std::round(dt / kHalf);
    if (halves >= 1.0 && std::fabs(dt - halves * kHalf) < 0.1 * kHalf) dt = halves * kHalf;
    owed_ += dt;
    const double most = std::isfinite(largestFrameTime) ? largestFrameTime / kStep : 1.0;
    // The margin absorbs float rounding: 1/3 s over 1/60 s comes out just under 20 and would
    // otherwise floor to 19. At least one step stays allowed, however small the limit.
    const int cap = std::max(1, static_cast<int>(std::floor(most + 1e-6)));
    const double whole = std::floor(owed_ / kStep + 1e-6);
    if (whole > cap) {
        // Clears the whole debt, including the fraction and any steps handed back through Owe.
        owed_ = 0.0;
        return cap;
    }
    const int steps = static_cast<int>(whole);
    // The margin in `whole` can round up to a step not quite owed, which would leave a tiny
    // negative rest.
    owed_ = std::max(0.0, owed_ - steps * kStep);
    return steps;
}

void StepPacer::Owe(int steps) {
    if (steps > 0) owed_ += steps * static_cast<double>(kSimulationStep);
}

TimeState Time::State() const {
    return {timeScale_, fixedDeltaTime_, maximumDeltaTime_, scaledTime_, realTime_};
}

// Each value is checked by itself, so one refused value does not stop the others. The frame count
// and the current frame's delta times are not part of the state.
void Time::SetState(const TimeState& state) {
    SetTimeScale(state.timeScale);
    SetFixedDeltaTime(state.fixedDeltaTime);
    SetMaximumDeltaTime(state.maximumDeltaTime);
    if (std::isfinite(state.scaledTime)) scaledTime_ = state.scaledTime;
    if (std::isfinite(state.realTime)) realTime_ = state.realTime;
}

// Only the scaled time is capped: a 0.5 s frame with a 1/3 s limit and scale 2 gives deltaTime_
// 0.667, while unscaledDeltaTime_ and realTime_ take the full 0.5.
void Time::BeginFrame(float realDeltaTime) {
    if (!std::isfinite(realDeltaTime) || realDeltaTime < 0.0f) realDeltaTime = 0.0f;
    unscaledDeltaTime_ = realDeltaTime;
    float capped = realDeltaTime < maximumDeltaTime_ ? realDeltaTime : maximumDeltaTime_;
    deltaTime_ = capped * timeScale_;
    scaledTime_ += deltaTime_;
    realTime_ += realDeltaTime;
    ++frameCount_;
}

}  // namespace engine
