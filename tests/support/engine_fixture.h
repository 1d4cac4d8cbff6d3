// Shared fixture for engine tests: a headless backend at 1/60 s with a captured log, and a
// scene 1 whose contents each test builds.
#pragma once

#include <gtest/gtest.h>
#include <functional>

#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "probe.h"

namespace enginetest {

// A component that runs a test's code in its per-frame step, as game code would.
class FrameHook : public engine::Component {
public:
    std::function<void()> onFrame;
    void OnFrame() override {
        if (onFrame) onFrame();
    }
};

class EngineTest : public ::testing::Test {
public:
    // The pointer, in screen pixels; each runs one frame. Public so table cases can use them.
    void Tap(engine::Vec2 at) {
        backend.Press(at);
        backend.Release();
        backend.RunFrame();
    }
    void PressAt(engine::Vec2 at) {
        backend.Press(at);
        backend.RunFrame();
    }
    void ReleaseAt(engine::Vec2 at) {
        backend.Move(at);
        backend.Release();
        backend.RunFrame();
    }

protected:
    engine::Engine& E() { return backend.engine(); }

    // Builds `build` as scene 1 in the next frame and runs that frame.
    void LoadScene(std::function<void(engine::Engine&)> build) {
        E().RegisterScene(1, std::move(build));
        E().LoadSceneAsync(1);
        backend.RunFrame();
    }

    // Declared before the backend: components write to the journal until the engine is gone,
    // and the log sees the engine's last lines.
    Journal j;
    engine::LogCapture log;
    engine::HeadlessBackend backend;
};

}  // namespace enginetest
