// Shared fixture for scenario tests of a level: the real level scene on the headless backend
// at 1/60 s, driven by presses, drags and releases in screen pixels (720 x 1280).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/engine.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "scenes/next_landing.h"
#include "scenes/scenes.h"
#include "screen_fixture.h"

namespace leveltest {

// Far enough right of the middle that the ball is steered off any tile.
constexpr float kSteerAwayX = 360.0f + 300.0f;

class LevelTest : public screentest::ScreenTest {
protected:
    LevelTest() {
        Marvolt::Skelda::Util::SeedRandom(1);
        scenes::RegisterScenes(E());
    }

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

    // A steady hand, its finger down at `pressX`: drags so the ball comes down on the next tile.
    // A hair off the press point, since exactly on it the ball would not be steered at all.
    void Steer(float pressX = 360.0f) {
        const float stored = std::clamp(Prefs().GetFloat("swipeSensibility", 0.5f), 0.0f, 1.0f);
        DragTo(pressX + ivorela::NextLandingTileX(E()) * 100.0f / (stored + 1.0f) + 0.01f);
    }

    // Steered frames until `done`; false when the ball fell or time ran out first.
    bool PlayUntil(const std::function<bool()>& done, double seconds = 60.0) {
        const int frames = FramesFor(seconds);
        for (int frame = 0; frame < frames; ++frame) {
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
};

}  // namespace leveltest
