// Frame time: the scaled frame time is min(real frame time, largest frame time) x time scale.
// It is fixed at the start of each frame; a time scale set mid-frame counts from the next one.
#pragma once

#include <cstdint>

namespace engine {

// Waits and tweens treat a duration as reached within this margin, so that float durations
// such as 0.3 line up with whole frames instead of slipping by one.
constexpr double kTimeEpsilon = 1e-5;

// A run always steps this long, whatever the display's rate, so that it plays (and replays) the
// same everywhere and cannot be slowed down by stepping it in smaller slices.
constexpr float kSimulationStep = 1.0f / 60.0f;

// How many simulation steps a shown frame runs. Real time is owed until it adds up to whole
// steps: a 120 Hz display steps every other frame, a 30 Hz one twice a frame. A frame longer than
// the largest frame time runs only that many steps and the rest is dropped (the game slows down
// rather than leaping). A frame time within a few percent of a whole number of half steps (a
// steady display's jitter) counts as that number, so a 60 Hz display steps once every frame.
class StepPacer {
public:
    int Steps(float realDeltaTime, float largestFrameTime);
    // Steps handed back unrun (a shown frame cut short); the next frames run them.
    void Owe(int steps);

private:
    double owed_ = 0.0;
};

// What a run's start takes over from the frames before it (a replay starts from it).
struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double scaledTime = 0.0;
    double realTime = 0.0;
};

class Time {
public:
    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }

    float TimeScale() const { return timeScale_; }
    // A negative or non-finite scale is refused with a log line.
    void SetTimeScale(float scale);

    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds);
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds);
    // -1 lets the platform choose; a window backend paces its frames by it.
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }

    // Sums of the scaled and real frame times since the engine started.
    double ScaledTime() const { return scaledTime_; }
    double RealTime() const { return realTime_; }
    // Number of the current frame; the first frame is 1.
    uint64_t FrameCount() const { return frameCount_; }

    TimeState State() const;
    // Values a record holds; those a setter would refuse are left as they are.
    void SetState(const TimeState& state);

    // Called by the engine at the start of each frame.
    void BeginFrame(float realDeltaTime);

private:
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    int targetFrameRate_ = -1;
    double scaledTime_ = 0.0;
    double realTime_ = 0.0;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
