// Shared fixture for scenario tests of the home screen: the real scenes on the headless backend
// at 1/60 s, the home scene loaded once a test has set up the store, and a player who taps it.
#pragma once

#include <gtest/gtest.h>

#include "home/main_screen_manager.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "scenes/scenes.h"
#include "screen_fixture.h"

namespace hometest {

class HomeFixture : public screentest::ScreenTest {
protected:
    HomeFixture() { scenes::RegisterScenes(E()); }
    // A test that set the clock leaves the next one the system's.
    void TearDown() override { engine::Clock::UseSystemTime(); }

    Marvolt::Skelda::MainScreenManager& Home() {
        return *Marvolt::Skelda::MainScreenManager::mainScreenManagerRef;
    }

    // Loads the home screen (scene 0) and runs its first frame.
    void LoadHome() {
        E().LoadSceneAsync(0);
        backend.RunFrame();
    }
};

}  // namespace hometest
