// The desktop frame loop and its pacing.
#include "backends/desktop/desktop_loop.h"

#include <thread>

namespace engine {
namespace {

constexpr float kNominalFrame = 1.0f / 60.0f;

// Sleeps out what is left of a frame that began at `start`.
void Pace(std::chrono::steady_clock::time_point start, int framesPerSecond) {
    if (framesPerSecond <= 0) return;
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
    // The deadline counts from the frame's start, so work is included: at 60 a second, 5 ms of
    // work leaves about 11.7 ms of sleep. A deadline already past returns at once.
    std::this_thread::sleep_until(start + frame);
}

}  // namespace

float FrameTimer::Tick() {
    const auto now = std::chrono::steady_clock::now();
    // The first call has no earlier time to subtract, so it uses the nominal frame.
    const float dt = started_ ? std::chrono::duration<float>(now - last_).count() : kNominalFrame;
    last_ = now;
    started_ = true;
    return dt;
}

// (30, 144) gives 30, (0, 144) gives 144 and (-1, 0) gives 60, so the result is above zero.
int PacedFrameRate(int targetFrameRate, int refreshRate) {
    if (targetFrameRate > 0) return targetFrameRate;
    return refreshRate > 0 ? refreshRate : 60;
}

int RunWindowLoop(Engine& engine, Window& window, Renderer* renderer,
                  const std::function<void()>& afterFrame) {
    engine.SetRenderer(renderer);
    FrameTimer timer;
    const int refresh = window.RefreshRate();
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        if (!StepWindowFrame(engine, window, timer.Tick())) break;
        if (afterFrame) afterFrame();
        // The target is read anew each pass, so a change takes effect on that same frame; the
        // refresh rate was read once.
        Pace(start, PacedFrameRate(engine.time().TargetFrameRate(), refresh));
    }
    EndWindowLoop(engine);
    return 0;
}

}  // namespace engine
