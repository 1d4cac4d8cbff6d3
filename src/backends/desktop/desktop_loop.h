// The desktop frame driver: polls the window, runs one engine frame on the real frame time,
// presents it, and paces the loop (platform/window.h: the frame driver's contract).
#pragma once

#include <chrono>
#include <functional>

#include "platform/engine.h"
#include "platform/window.h"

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

// Frames a second the loop keeps: the game's target frame rate when it sets one, else the
// display's refresh rate (where the swap waits for the display, its own wait is the pace and
// the sleep is short; on a virtual display the sleep alone keeps the loop from spinning).
int PacedFrameRate(int targetFrameRate, int refreshRate);

// Frames until the window should close or Engine::QuitRequested(), with `renderer` (may be
// null) attached so the engine draws in its frame; then EndWindowLoop. Returns 0.
// `afterFrame` (may be empty) runs after each frame that does not end the loop (a watched
// replay ends the loop there once it is over).
int RunWindowLoop(Engine& engine, Window& window, Renderer* renderer,
                  const std::function<void()>& afterFrame = {});

}  // namespace engine
