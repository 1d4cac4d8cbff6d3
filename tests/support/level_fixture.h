// Shared fixture for scenario tests of a level: the real level scene on the headless backend
// at 1/60 s, driven by presses, drags and releases in screen pixels (720 x 1280).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "scenes/controls.h"
#include "scenes/next_landing.h"
#include "scenes/scenes.h"

namespace leveltest {

// Far enough right of the middle that the ball is steered off any tile.
constexpr float kSteerAwayX = 360.0f + 300.0f;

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

    // A steady hand, its finger down at `pressX`: drags so the ball comes down on the next tile.
    // A hair off the press point, since exactly on it the ball would not be steered at all.
    void Steer(float pressX = 360.0f) {
        const float stored = std::clamp(Prefs().GetFloat("swipeSensibility", 0.5f), 0.0f, 1.0f);
        DragTo(pressX + ivorela::NextLandingTileX(E()) * 100.0f / (stored + 1.0f) + 0.01f);
    }

    // Steered frames until `done`; false when the ball fell or time ran out first.
    bool PlayUntil(const std::function<bool()>& done, double seconds = 60.0) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame) {
            if (GM().isGameOver) return false;
            Steer();
            backend.RunFrame();
            if (done()) return true;
        }
        return false;
    }

    // The player presses and drags hard right until the ball leaves the lane, lifts the finger
    // once it drops, and frames run until the fall has ended and its relive check has run.
    // `score`, when given, is the run's score from the moment of the miss.
    void FallToCheck(std::optional<int> score = std::nullopt) {
        StartRun();
        DragTo(kSteerAwayX);
        ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 30.0)) << "the ball never fell";
        if (score) GM().point = *score;
        Release();
        const size_t ends = log.Count("Hide Banner ... ");
        ASSERT_TRUE(RunUntil([&] { return log.Count("Hide Banner ... ") > ends; }, 1.5));
    }

    // A finger down on a control's centre in one frame and up in the next; a failure (and
    // false) when no such control is showing.
    bool TapControl(const std::string& nameOrOperation) {
        const engine::UiButton* button = ivorela::FindActiveControl(E(), nameOrOperation);
        const std::optional<engine::Vec2> centre =
            button ? ivorela::ControlCentre(*button) : std::nullopt;
        if (!centre) {
            ADD_FAILURE() << "no active control " << nameOrOperation;
            return false;
        }
        backend.Press(*centre);
        backend.RunFrame();
        backend.Release();
        backend.RunFrame();
        return true;
    }

    // Declared before the backend: it sees the engine's last lines.
    engine::LogCapture log;
    engine::HeadlessBackend backend;
};

}  // namespace leveltest
