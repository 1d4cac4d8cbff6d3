// Shared fixture for scenario tests of a level: the real level scene on the headless backend
// at 1/60 s, driven by presses, drags and releases in screen pixels (720 x 1280).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "scenes/scenes.h"

namespace leveltest {

class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        Marvolt::Skelda::Util::SeedRandom(1);
        scenes::RegisterScenes(E());
    }

    engine::Engine& E() { return backend.engine(); }
    engine::PrefStore& Prefs() { return E().prefs(); }
    Marvolt::Skelda::GameManager& GM() { return *Marvolt::Skelda::GameManager::gameManagerRef; }

    // Stores "LevelIndex" = level (unless told not to), loads the level and runs the frame that
    // builds it and lays its tiles.
    void Load(int level = 1, bool storeIndex = true) {
        if (storeIndex) Prefs().SetInt("LevelIndex", level);
        E().LoadSceneAsync(level);
        backend.RunFrame();
    }

    // The finger, at a height in the middle of the screen.
    void Press(float x = 360.0f) { backend.Press({x, 640.0f}); }
    void DragTo(float x) { backend.Move({x, 640.0f}); }
    void Release() { backend.Release(); }
    // Presses and holds in the next frame, which starts the run.
    void StartRun(float x = 360.0f) {
        Press(x);
        backend.RunFrame();
    }

    engine::SceneObject& Named(const std::string& name) {
        engine::SceneObject* o = E().FindObject(name);
        EXPECT_NE(o, nullptr) << "no object named " << name;
        return *o;
    }

    // Frame by frame until `done` holds; false when `seconds` of frames ran out first.
    bool RunUntil(const std::function<bool()>& done, double seconds = 60.0) {
        return backend.RunUntil(done, seconds);
    }

    // Declared before the backend: it sees the engine's last lines.
    engine::LogCapture log;
    engine::HeadlessBackend backend;
};

}  // namespace leveltest
