// The desktop frame loop: polls the window, runs one engine frame on the real frame time,
// presents it, and paces to the engine's target frame rate.
#pragma once

#include <chrono>
#include <functional>

#include "backends/glfw/glfw_window.h"
#include "platform/engine.h"

namespace engine {

// Real seconds between successive Tick calls, on a steady clock.
class FrameTimer {
public:
    // The time since the previous Tick; the first Tick gives one nominal frame.
    float Tick();

private:
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
};

// One frame: poll the window, Engine::Frame(realDeltaTime), present. False when the loop
// should stop: the window should close or the game asked to quit (then nothing more runs).
bool StepOnce(Engine& engine, GlfwWindow& window, float realDeltaTime);

// Frames until the window should close or Engine::QuitRequested(), with `renderer` (may be
// null) attached so the engine draws in its frame; then flushes the store. Returns 0.
// A positive time().TargetFrameRate() is kept by sleeping out the rest of each frame;
// otherwise the window's vsync paces the loop. `afterFrame` (may be empty) runs after each frame
// that does not end the loop, for backends that follow the engine's state (the sound).
int RunWindowLoop(Engine& engine, GlfwWindow& window, Renderer* renderer,
                  const std::function<void()>& afterFrame = {});

}  // namespace engine
