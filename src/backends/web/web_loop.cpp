// The animation-frame callback and its real frame time.
#include "backends/web/web_loop.h"

#include <emscripten/emscripten.h>

#include <memory>

namespace engine {
namespace {

constexpr float kNominalFrame = 1.0f / 60.0f;

// What each frame cost the page (game and renderer, in milliseconds), kept for the page's own
// measurements: the first frame is marked on the page's timeline, the latest 600 are kept in
// Module.ivorelaFrameMs.
// clang-format off
EM_JS(void, ivorela_frame_cost, (double ms, int first), {
    if (first && performance.mark) performance.mark("ivorela-first-frame");
    const costs = Module.ivorelaFrameMs || (Module.ivorelaFrameMs = []);
    costs.push(ms);
    if (costs.length > 600) costs.shift();
});
// clang-format on

struct BrowserLoop {
    Engine& engine;
    WebWindow& window;
    Renderer* renderer;
    BrowserLoopHooks hooks;
    double lastMs = -1.0;  // when the previous frame ran; -1 before the first
    bool ended = false;
    bool first = true;

    // Real seconds since the previous frame; a page coming back from hidden starts afresh.
    float Elapsed() {
        const double now = emscripten_get_now();
        const float dt = lastMs < 0 ? kNominalFrame : static_cast<float>((now - lastMs) / 1000.0);
        lastMs = now;
        return dt;
    }

    void Step() {
        if (ended) return;
        if (hooks.ready && !hooks.ready()) return;
        const double began = emscripten_get_now();
        if (!StepWindowFrame(engine, window, Elapsed())) {
            End();
            return;
        }
        ivorela_frame_cost(emscripten_get_now() - began, first ? 1 : 0);
        first = false;
    }

    void End() {
        ended = true;
        emscripten_cancel_main_loop();
        EndWindowLoop(engine);
        if (hooks.onQuit) hooks.onQuit();
    }

    void Context(bool lost) {
        engine.SetRenderer(lost ? nullptr : renderer);
        if (hooks.onContext) hooks.onContext(lost);
    }

    void Hidden() {
        if (ended) return;
        Step();
        lastMs = -1.0;
    }
};

std::unique_ptr<BrowserLoop> loop;  // the page runs one game

void Tick(void*) { loop->Step(); }

}  // namespace

void RunBrowserLoop(Engine& engine, WebWindow& window, Renderer* renderer, BrowserLoopHooks hooks) {
    loop.reset(new BrowserLoop{engine, window, renderer, std::move(hooks)});
    engine.SetRenderer(renderer);
    window.onHidden = [] { loop->Hidden(); };
    window.onContext = [](bool lost) { loop->Context(lost); };
    // 0 frames a second: the browser's animation frames; false: return to the caller now.
    emscripten_set_main_loop_arg(Tick, nullptr, 0, false);
}

}  // namespace engine
