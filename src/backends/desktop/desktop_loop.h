// The desktop frame driver: polls the window, runs one engine frame on the real frame time,
// presents it, and paces the loop (platform/window.h: the frame driver's contract).
#pragma once

#include <array>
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

// When a frame's picture goes up. Where the swap does not wait for the display's refresh (a
// virtual display), a frame drawn quickly (a panel's first, its dimming alone) would show early
// and the next one, drawn in full, a long gap after it; so a picture is held until its frame's
// end, less the longest of the recent swaps, and the pictures go up on an even beat. Where the
// swap waits for the refresh it takes about a frame itself, and nothing is held.
class PresentBeat {
public:
    using Clock = std::chrono::steady_clock;
    // The time to begin the swap of the frame that began at `start`.
    Clock::time_point PresentAt(Clock::time_point start, Clock::duration period) const;
    // How long a swap took.
    void AddSwap(Clock::duration swap);

private:
    std::array<Clock::duration, 8> swaps_{};
    size_t next_ = 0;
};

// Frames until the window should close or Engine::QuitRequested(), with `renderer` (may be
// null) attached so the engine draws in its frame; then EndWindowLoop. Returns 0.
// `afterFrame` (may be empty) runs after each frame that does not end the loop (a watched
// replay ends the loop there once it is over).
int RunWindowLoop(Engine& engine, Window& window, Renderer* renderer,
                  const std::function<void()>& afterFrame = {});

}  // namespace engine
