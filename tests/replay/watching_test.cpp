// Watching the kept best run of a level from the leaderboards screen: the run plays again in the
// level scene with its badge and goes home, and nothing of it reaches the player's store or
// services; a touch ends it early.
#include <gtest/gtest.h>

#include <string>

#include "app/best_runs.h"
#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "scenes/controls.h"

namespace {

class WatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ivorela::Options options;
        options.seed = 4;
        std::string error;
        game_ = ivorela::MakeHeadlessGame(options, false, error);
        ASSERT_TRUE(game_.backend) << error;
        best_ = std::make_unique<ivorela::BestRuns>(E(), nullptr);
        // A run of level 5 played to its result screen, then the home screen.
        E().prefs().Set(Marvolt::Skelda::StoredKeys::LevelIndex, 5);
        E().LoadSceneAsync(5);
        played_ = ivorela::DemoPlayer(*game_.backend, 4).Play(20000);
        ASSERT_EQ(played_.ended, "result screen");
        ASSERT_TRUE(best_->HasBest(5));
        E().LoadSceneAsync(0);
        game_.backend->RunSeconds(2.0);  // home, signed in
        ASSERT_EQ(E().ActiveSceneIndex(), 0);
    }
    void TearDown() override { best_.reset(); }

    engine::Engine& E() { return game_.backend->engine(); }
    engine::LocalServices& Local() { return *E().services().Local(); }

    void Tap(engine::Vec2 at) {
        game_.backend->Press(at);
        game_.backend->Release();
        game_.backend->RunFrame();
    }
    void OpenBoardsAndWatch(int level) {
        engine::UiButton* boards =
            ivorela::FindActiveControl(E(), "MainScreenManager.ShowLeaderBoardUi()");
        ASSERT_NE(boards, nullptr);
        Tap(*ivorela::ControlCentre(*boards));
        ASSERT_EQ(Local().OpenScreen(), engine::ServiceScreen::Leaderboards);
        Tap(Local().WatchControl(static_cast<size_t>(level - 1)).Center());
        EXPECT_EQ(Local().OpenScreen(), engine::ServiceScreen::None);
    }

    ivorela::HeadlessGame game_;
    std::unique_ptr<ivorela::BestRuns> best_;
    ivorela::DemoSummary played_;
};

TEST_F(WatchingTest, TheKeptRunPlaysAgainWithItsBadgeAndLeavesNoTrace) {
    engine::LogCapture log;
    const engine::PrefSnapshot before = E().prefs().Values();
    const auto& backend = dynamic_cast<engine::MemoryPrefBackend&>(E().prefs().Backend());
    const int commits = backend.Commits();
    const size_t reports = Local().Reports().size();
    const size_t ads = Local().AdsShown().size();
    EXPECT_FALSE(Local().Watchable("The Ice"));  // no run kept for level 1
    EXPECT_TRUE(Local().Watchable("Travel To Brazil"));
    OpenBoardsAndWatch(5);

    game_.backend->RunFrames(2);
    EXPECT_EQ(E().ActiveSceneIndex(), 5);
    ASSERT_NE(E().FindObject("ReplayBadge"), nullptr);
    EXPECT_TRUE(E().FindObject("ReplayBadge")->ActiveInHierarchy());
    EXPECT_TRUE(best_->Watch().Active());
    const bool home = game_.backend->RunUntil(
        [&] { return !best_->Watch().Active() && E().ActiveSceneIndex() == 0; },
        static_cast<double>(played_.frames) / 60.0 + replay::Watching::kHoldSeconds + 5.0);
    ASSERT_TRUE(home);
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("parts from its record"), std::string::npos) << line;
    }
    // The run paid and earned in a store of its own: the player's is as it was.
    EXPECT_EQ(E().prefs().Values(), before);
    EXPECT_EQ(backend.Commits(), commits);
    EXPECT_EQ(Local().Reports().size(), reports);
    EXPECT_EQ(Local().AdsShown().size(), ads);
    // The game goes on as before: the watched run was not recorded as the player's.
    EXPECT_TRUE(best_->HasBest(5));
    EXPECT_FALSE(best_->Recorder().Recording());
}

TEST_F(WatchingTest, ATouchEndsTheWatchAndTheHomeScreenComesBack) {
    const engine::PrefSnapshot before = E().prefs().Values();
    OpenBoardsAndWatch(5);
    game_.backend->RunSeconds(3.0);
    ASSERT_EQ(E().ActiveSceneIndex(), 5);
    Tap({100.0f, 100.0f});
    game_.backend->RunFrames(2);
    EXPECT_EQ(E().ActiveSceneIndex(), 0);
    EXPECT_FALSE(best_->Watch().Active());
    EXPECT_EQ(E().prefs().Values(), before);
    // The home screen takes the pointer again.
    engine::UiButton* boards =
        ivorela::FindActiveControl(E(), "MainScreenManager.ShowLeaderBoardUi()");
    ASSERT_NE(boards, nullptr);
    Tap(*ivorela::ControlCentre(*boards));
    EXPECT_EQ(Local().OpenScreen(), engine::ServiceScreen::Leaderboards);
}

}  // namespace
