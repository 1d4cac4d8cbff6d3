// Frame time bookkeeping.
#include "platform/time.h"

#include <cmath>
#include <string>

#include "platform/log.h"

namespace engine {
namespace {

bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

void Time::SetTimeScale(float scale) {
    // Zero is accepted and freezes scaled time; a negative scale would run it backwards.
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

void Time::BeginFrame(float realDeltaTime) {
    // A bad frame time counts as 0, because one NaN added to the running sums would stay there for
    // good. The frame is still counted.
    if (!std::isfinite(realDeltaTime) || realDeltaTime < 0.0f) realDeltaTime = 0.0f;
    unscaledDeltaTime_ = realDeltaTime;
    // Only scaled time is capped: a real 0.5 s with the default cap of 1/3 and scale 2 gives about
    // 0.667 scaled, while real time grows by the full 0.5.
    float capped = realDeltaTime < maximumDeltaTime_ ? realDeltaTime : maximumDeltaTime_;
    deltaTime_ = capped * timeScale_;
    scaledTime_ += deltaTime_;
    realTime_ += realDeltaTime;
    ++frameCount_;
}

}  // namespace engine
