// The step of one windowed frame and the end of a windowed loop.
#include "platform/window.h"

namespace engine {
namespace {

bool ShouldStop(const Engine& engine, const Window& window) {
    return window.ShouldClose() || engine.QuitRequested();
}

}  // namespace

bool StepWindowFrame(Engine& engine, Window& window, float realDeltaTime,
                     const std::function<void()>& beforePresent) {
    if (ShouldStop(engine, window)) return false;
    window.Poll(engine);
    const int steps = window.pacer.Steps(realDeltaTime, engine.time().MaximumDeltaTime());
    for (int i = 0; i < steps; ++i) {
        engine.Frame(kSimulationStep, i + 1 == steps);
        if (ShouldStop(engine, window)) break;
        // Building a scene is the longest step there is, and the step before it (a tap that
        // opens a level) is seldom short: a step that asks for a scene ends the shown frame, so
        // the build starts the next one, and the steps left are owed to it.
        if (engine.PendingSceneIndex() >= 0 && i + 1 < steps) {
            window.pacer.Owe(steps - i - 1);
            engine.Redraw();
            break;
        }
    }
    if (steps == 0) engine.Redraw();
    // A screen that still shows the picture is left as it is: an idle screen costs no drawing.
    Renderer* renderer = engine.GetRenderer();
    if (!renderer || renderer->TakeNewPicture()) {
        if (beforePresent) beforePresent();
        window.Present();
    }
    return !ShouldStop(engine, window);
}

void EndWindowLoop(Engine& engine) {
    engine.SetRenderer(nullptr);
    engine.prefs().Flush();
}

}  // namespace engine
