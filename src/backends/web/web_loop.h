// The browser's frame driver: the game runs one engine frame in each of the page's animation
// frames (platform/window.h: the frame driver's contract), so the browser paces it to the
// display and stops it while the page is hidden.
#pragma once

#include <functional>

#include "backends/web/web_window.h"
#include "platform/engine.h"

namespace engine {

struct BrowserLoopHooks {
    // Frames wait until this holds (the pictures being prepared); empty is always ready.
    std::function<bool()> ready;
    // After each frame that does not end the game (what the page hears of the game's state).
    std::function<void()> afterFrame;
    // The graphics context was lost (the renderer is detached) or restored (made again).
    std::function<void(bool lost)> onContext;
    // Once, when the game has quit and the store is flushed.
    std::function<void()> onQuit;
};

// Starts the frames and returns at once; `engine`, `window`, `renderer` and the hooks' captures
// must live until onQuit. The renderer is attached while the context is there. Hiding the page
// or turning the phone sideways runs one frame at once, so a held finger's release (a run's
// pause) and the store's commit happen before the player looks away; no frame runs while the
// phone stays sideways.
void RunBrowserLoop(Engine& engine, WebWindow& window, Renderer* renderer, BrowserLoopHooks hooks);

}  // namespace engine
