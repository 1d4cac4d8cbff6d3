// The desktop frame loop and its pacing.
#include "backends/desktop/desktop_loop.h"

#include <thread>

namespace engine {
namespace {

constexpr float kNominalFrame = 1.0f / 60.0f;

bool ShouldStop(const Engine& engine, const GlfwWindow& window) {
    return window.ShouldClose() || engine.QuitRequested();
}

// Sleeps out what is left of a frame that began at `start`.
void Pace(std::chrono::steady_clock::time_point start, int targetFrameRate) {
    if (targetFrameRate <= 0) return;
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / targetFrameRate));
    std::this_thread::sleep_until(start + frame);
}

}  // namespace

float FrameTimer::Tick() {
    const auto now = std::chrono::steady_clock::now();
    const float dt = started_ ? std::chrono::duration<float>(now - last_).count() : kNominalFrame;
    last_ = now;
    started_ = true;
    return dt;
}

bool StepOnce(Engine& engine, GlfwWindow& window, float realDeltaTime) {
    if (ShouldStop(engine, window)) return false;
    window.Poll(engine);
    engine.Frame(realDeltaTime);
    window.Present();
    return !ShouldStop(engine, window);
}

int RunWindowLoop(Engine& engine, GlfwWindow& window, Renderer* renderer,
                  const std::function<void()>& afterFrame) {
    engine.SetRenderer(renderer);
    FrameTimer timer;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        if (!StepOnce(engine, window, timer.Tick())) break;
        if (afterFrame) afterFrame();
        Pace(start, engine.time().TargetFrameRate());
    }
    // The renderer may not outlive the caller's scope; the engine must not keep it.
    engine.SetRenderer(nullptr);
    engine.prefs().Flush();
    return 0;
}

}  // namespace engine
