// Scenario tests of the back key in a run: it pauses as a lifted finger does, asks while paused,
// and leaving banks, records and reports the run as a declined relive does before going home;
// the pause card's Leave control does the same for a player without a back key. Losing the
// focus pauses too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/local_services.h"
#include "progress/util.h"

namespace {

using Marvolt::Skelda::Util;

class BackKeyTest : public leveltest::LevelTest {
protected:
    // Level 1 with some progress, a second for the services to sign in, then a run steered for
    // a few seconds, its finger still down.
    void PlayAWhile() {
        Prefs().SetInt("_DIAMOND", 10);
        Prefs().SetInt("_KEY", 1);
        Load(1);
        backend.RunSeconds(1.0);
        StartRun();
        ASSERT_TRUE(PlayUntil([&] { return GM().point >= 6; }, 30.0));
    }
    engine::Vec3 Carrier() { return GM().playerParent->WorldPosition(); }
    void Back() {
        backend.Back();
        backend.RunFrame();
    }
    const engine::Alert* Alert() { return E().services().Local()->CurrentAlert(); }
    bool Paused() { return Active("PausePanel") && E().time().TimeScale() == 0.0f; }
    std::vector<engine::GameServiceReport> Scores(size_t from) {
        std::vector<engine::GameServiceReport> scores;
        const auto& all = E().services().Local()->Reports();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].kind == "score") scores.push_back(all[i]);
        }
        return scores;
    }
};

TEST_F(BackKeyTest, BackPausesThenAsksAndStayKeepsThePause) {
    PlayAWhile();
    Back();
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Alert(), nullptr);
    const engine::Vec3 carrier = Carrier();
    backend.RunFrames(10);
    EXPECT_EQ(Carrier(), carrier) << "the held finger must not steer a paused run";

    Release();
    Back();
    const engine::Alert* alert = Alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Leave the run?");
    EXPECT_EQ(alert->buttons[0], "Leave");
    EXPECT_EQ(alert->buttons[1], "Stay");
    ASSERT_TRUE(E().services().Local()->AnswerAlert(1));
    backend.RunFrames(2);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(E().ActiveSceneIndex(), 1);

    // The next touch plays on, as after any pause.
    StartRun();
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(GM().isGameOver);
}

// Leaving is a game over without the fall: the pickups banked once more, the score stored and
// reported, then the home screen; no result screen, no gift box.
TEST_F(BackKeyTest, LeavingBanksRecordsAndReportsThenGoesHome) {
    PlayAWhile();
    const int score = GM().point;
    const int diamonds = GM().diamond;
    const int keys = GM().key;
    const int storedDiamonds = Util::GetDiamond();
    const int storedKeys = Util::GetKey();
    Release();
    backend.RunFrame();
    ASSERT_TRUE(Paused());
    const size_t reports = E().services().Local()->Reports().size();
    Back();
    ASSERT_TRUE(E().services().Local()->AnswerAlert(0));
    backend.RunFrame();
    EXPECT_TRUE(GM().LeftRun());
    EXPECT_FALSE(Active("OutScreenCan"));
    EXPECT_FALSE(Active("GiftScreenCanvas"));
    EXPECT_EQ(Util::GetDiamond(), storedDiamonds + diamonds);
    EXPECT_EQ(Util::GetKey(), storedKeys + keys);
    EXPECT_EQ(Prefs().GetInt("_LASTSCORE", -1), score);
    EXPECT_GE(Util::GetBestScore(), score);
    const auto scores = Scores(reports);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].score, score);
    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 0);
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
}

// The pause card's control: pressing it does not resume the run, and its click asks.
TEST_F(BackKeyTest, ThePauseCardsLeaveControlAsksWithoutResuming) {
    PlayAWhile();
    Release();
    backend.RunFrame();
    ASSERT_TRUE(Paused());
    ASSERT_TRUE(TapControl("GameManager.AskToLeave()"));
    EXPECT_TRUE(Paused());
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(Alert()->title, "Leave the run?");
    ASSERT_TRUE(E().services().Local()->AnswerAlert(0));
    backend.RunFrames(2);
    EXPECT_EQ(E().ActiveSceneIndex(), 0);
}

// Losing the focus (a hidden page, a lost picture) pauses a run going, the finger held or not;
// the next touch after it comes back plays on.
TEST_F(BackKeyTest, LosingTheFocusPausesARun) {
    PlayAWhile();
    E().SetFocus(false);
    backend.RunFrame();
    EXPECT_TRUE(Paused());
    Release();
    backend.RunFrames(30);
    EXPECT_TRUE(Paused());
    E().SetFocus(true);
    backend.RunFrame();
    EXPECT_TRUE(Paused());
    StartRun();
    EXPECT_FALSE(Paused());
    // After a relive the ball bounces before the next touch: focus lost stops it too.
    GM().firstPlay = true;
    Release();
    backend.RunFrame();
    ASSERT_FALSE(Paused());
    E().SetFocus(false);
    backend.RunFrame();
    EXPECT_TRUE(Paused());
}

// Before the first touch there is nothing to lose: back leads home at once. On the relive offer
// it declines, and on the result screen it leads home.
TEST_F(BackKeyTest, BeforeTheRunAndAfterItBackTakesTheWayOut) {
    Load(1);
    backend.RunSeconds(0.5);
    Back();
    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 0);
    EXPECT_EQ(Alert(), nullptr);

    Prefs().SetInt("_KEY", 0);
    Load(1);
    backend.RunSeconds(1.0);
    FallToCheck();
    ASSERT_TRUE(Active("AdCOuntDownPanel"));
    Back();
    EXPECT_TRUE(GM().isGameOver);
    EXPECT_FALSE(Active("PreOutScreenCanvas"));
    ASSERT_TRUE(RunUntil([&] { return Active("OutScreenCan"); }, 5.0));
    Back();
    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 0);
}

}  // namespace
