// The desktop frame loop and its pacing.
#include "backends/desktop/desktop_loop.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace engine {
namespace {

constexpr float kNominalFrame = 1.0f / 60.0f;

std::chrono::steady_clock::duration Period(int framesPerSecond) {
    // Needs a positive rate: 60 gives about 16.7 ms, rounded down to the clock's ticks.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
}

// Sleeps out what is left of a frame that began at `start`.
void Pace(std::chrono::steady_clock::time_point start, int framesPerSecond) {
    if (framesPerSecond <= 0) return;
    // A frame that overran its period returns at once, and the next is timed from its own start,
    // so lost time is not caught up.
    std::this_thread::sleep_until(start + Period(framesPerSecond));
}

}  // namespace

float FrameTimer::Tick() {
    const auto now = std::chrono::steady_clock::now();
    const float dt = started_ ? std::chrono::duration<float>(now - last_).count() : kNominalFrame;
    last_ = now;
    started_ = true;
    return dt;
}

// A target of 30 on a 144 Hz display gives 30, no target gives 144, and with neither known it is
// 60, so the result is always positive.
int PacedFrameRate(int targetFrameRate, int refreshRate) {
    if (targetFrameRate > 0) return targetFrameRate;
    return refreshRate > 0 ? refreshRate : 60;
}

PresentBeat::Clock::time_point PresentBeat::PresentAt(Clock::time_point start,
                                                      Clock::duration period) const {
    // With a 16 ms period and a longest swap of 2 ms, the swap begins 14 ms after the start; a
    // longest swap of 16 ms or more gives the start itself.
    const Clock::duration longest = *std::max_element(swaps_.begin(), swaps_.end());
    return start + std::max(Clock::duration::zero(), period - longest);
}

void PresentBeat::AddSwap(Clock::duration swap) {
    swaps_[next_] = swap;
    // The oldest entry is overwritten, so one slow swap affects the next eight frames at most.
    next_ = (next_ + 1) % swaps_.size();
}

int RunWindowLoop(Engine& engine, Window& window, Renderer* renderer,
                  const std::function<void()>& afterFrame) {
    engine.SetRenderer(renderer);
    FrameTimer timer;
    const int refresh = window.RefreshRate();
    PresentBeat beat;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        // Asked anew each frame, so a changed target takes effect on the next one.
        const int framesPerSecond = PacedFrameRate(engine.time().TargetFrameRate(), refresh);
        std::optional<PresentBeat::Clock::time_point> swapped;
        const auto hold = [&] {
            std::this_thread::sleep_until(beat.PresentAt(start, Period(framesPerSecond)));
            // Taken after the sleep, so the hold is not counted as swap time; if hold is not
            // called, no swap is recorded.
            swapped = PresentBeat::Clock::now();
        };
        if (!StepWindowFrame(engine, window, timer.Tick(), hold)) break;
        if (swapped) beat.AddSwap(PresentBeat::Clock::now() - *swapped);
        if (afterFrame) afterFrame();
        Pace(start, framesPerSecond);
    }
    EndWindowLoop(engine);
    return 0;
}

}  // namespace engine
