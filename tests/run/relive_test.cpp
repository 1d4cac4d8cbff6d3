// Scenario tests of the end of a fall on the real level scene: the key offer and the advertisement
// countdown, the relive itself, the game over that banks the run, and the gift the score earns.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gifts/giftmanager_for_level.h"
#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "progress/levels.h"
#include "run/platform.h"
#include "scenes/controls.h"

namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::Platform;
using Marvolt::Skelda::Util;

constexpr float kPressX = 360.0f;
// Far enough right that the steering clamps the ball at 2.5, off most tiles.
using leveltest::kSteerAwayX;
constexpr double kFrame = 1.0 / 60.0;

class ReliveFixture : public leveltest::LevelTest {
protected:
    // A fresh load of `level` with `keys` in the balance; a second passes, so the game services
    // have signed in before the run starts.
    void Begin(int level = 1, int keys = 0) {
        Prefs().SetInt("_KEY", keys);
        Load(level);
        backend.RunSeconds(1.0);
    }

    std::string KeyOfferText() { return GM().KeyMinusText->text; }
    std::string CountdownText() { return GM().CountDownText->text; }
    // Each game over logs the new key balance once.
    size_t GameOvers() { return log.Count("key = "); }
    size_t SecondGameOvers() { return log.Count("GameOver: the run has already ended"); }
    size_t CountdownTicks() { return log.Count("Countdown: "); }

    static std::string Offer(int price, int keys) {
        return std::to_string(price) + " Out Of " + std::to_string(keys) + "\nKey use For Relive";
    }
};

using ReliveTest = ReliveFixture;
using GameOverTest = ReliveFixture;
using EndOfRunTest = ReliveFixture;

// The key offer needs strictly more keys than the price; without it the countdown shows.
TEST_F(ReliveTest, KeyOfferNeedsMoreKeysThanThePrice) {
    struct Row {
        int keys;
        bool keyOffer;
    };
    for (const Row row : {Row{2, false}, Row{3, true}}) {
        SCOPED_TRACE("keys " + std::to_string(row.keys));
        Begin(1, row.keys);
        FallToCheck();
        EXPECT_TRUE(Active("PreOutScreenCanvas"));
        EXPECT_EQ(Active("MinusKeyPanel"), row.keyOffer);
        EXPECT_EQ(Active("AdCOuntDownPanel"), !row.keyOffer);
        EXPECT_EQ(Active("ReliveAdsIcont"), !row.keyOffer);
        if (row.keyOffer) {
            EXPECT_EQ(KeyOfferText(), "2 Out Of 3\nKey use For Relive");
        }
        EXPECT_EQ(GameOvers(), 0u);
    }
}

// Each relive bought with keys doubles the price within the run; a new load starts at 2 again.
TEST_F(ReliveTest, KeyPriceDoublesWithinARunAndStartsAgainWithANewLoad) {
    Begin(1, 20);
    for (const int price : {2, 4, 8}) {
        SCOPED_TRACE("price " + std::to_string(price));
        FallToCheck();
        ASSERT_TRUE(Active("MinusKeyPanel"));
        const int keys = Util::GetKey();
        EXPECT_EQ(KeyOfferText(), Offer(price, keys));
        const int collected = GM().key;
        TapControl("ReliveBtn");
        EXPECT_FALSE(GM().isGameOver);
        EXPECT_FALSE(Active("PreOutScreenCanvas"));
        // Keys the relive collected from the lane are credited on top.
        EXPECT_EQ(Util::GetKey(), keys - price + (GM().key - collected));
        EXPECT_EQ(GM().KeyText->text, std::to_string(Util::GetKey()));
        EXPECT_EQ(GM().UseKey, price * 2);
        backend.RunSeconds(1.1);  // the ball is back up
    }
    EXPECT_EQ(GameOvers(), 0u);

    Begin(1, Util::GetKey());
    FallToCheck();
    ASSERT_TRUE(Active("MinusKeyPanel"));
    EXPECT_EQ(KeyOfferText(), Offer(2, Util::GetKey()));
}

// The countdown shows 10 at once and one less each second; 10 s after the offer the run ends,
// once, and the result screen follows.
TEST_F(ReliveTest, CountdownTicksEachSecondAndEndsTheRunOnce) {
    Begin(1, 0);
    FallToCheck(5);
    const double shownAt = E().time().ScaledTime();
    ASSERT_TRUE(Active("AdCOuntDownPanel"));
    EXPECT_EQ(CountdownText(), "10");

    std::vector<std::pair<std::string, double>> changes;
    std::string last = CountdownText();
    double overAt = -1.0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (CountdownText() != last) {
                last = CountdownText();
                changes.emplace_back(last, E().time().ScaledTime() - shownAt);
            }
            if (GameOvers() > 0) overAt = E().time().ScaledTime() - shownAt;
            return overAt >= 0.0;
        },
        11.0));
    ASSERT_EQ(changes.size(), 9u);
    for (size_t i = 0; i < changes.size(); ++i) {
        const int value = 9 - static_cast<int>(i);
        EXPECT_EQ(changes[i].first, std::to_string(value));
        EXPECT_NEAR(changes[i].second, 10.0 - value, 1.5 * kFrame) << "text " << value;
    }
    EXPECT_NEAR(overAt, 10.0, 1.5 * kFrame);
    EXPECT_FALSE(Active("PreOutScreenCanvas"));
    EXPECT_EQ(CountdownTicks(), 10u);

    backend.RunSeconds(12.0);
    EXPECT_EQ(GameOvers(), 1u);
    EXPECT_EQ(SecondGameOvers(), 0u);
    EXPECT_EQ(CountdownTicks(), 10u);
    EXPECT_TRUE(Active("OutScreenCan"));
}

// After the countdown's relive, a later fall ends at once with too few keys, and still gets the
// key offer with enough.
TEST_F(ReliveTest, CountdownIsOfferedOncePerRun) {
    for (const int keysLater : {0, 5}) {
        SCOPED_TRACE("keys at the second fall " + std::to_string(keysLater));
        Begin(1, 0);
        const size_t overBefore = GameOvers();
        FallToCheck();
        ASSERT_TRUE(Active("AdCOuntDownPanel"));
        TapControl("ReliveBtn");
        ASSERT_NE(E().services().Local()->CurrentAd(), nullptr);
        E().services().Local()->CompleteAd();
        backend.RunFrame();
        ASSERT_FALSE(GM().isGameOver);
        backend.RunSeconds(1.1);

        Prefs().SetInt("_KEY", keysLater);
        const size_t ticks = CountdownTicks();
        FallToCheck();
        EXPECT_FALSE(Active("AdCOuntDownPanel"));
        EXPECT_EQ(CountdownTicks(), ticks);
        if (Util::GetKey() > 2) {
            EXPECT_TRUE(Active("MinusKeyPanel"));
            EXPECT_EQ(KeyOfferText(), Offer(2, Util::GetKey()));
            EXPECT_EQ(GameOvers(), overBefore);
        } else {
            EXPECT_FALSE(Active("PreOutScreenCanvas"));
            EXPECT_EQ(GameOvers(), overBefore + 1);
        }
    }
}

// Declining stops the countdown where it stood and ends the run once.
TEST_F(ReliveTest, DecliningTheCountdownStopsItAndEndsTheRunOnce) {
    Begin(1, 0);
    FallToCheck(5);
    backend.RunSeconds(3.0);
    TapControl("AdNoThanksBtn");
    EXPECT_EQ(GameOvers(), 1u);
    EXPECT_TRUE(GM().isGameOver);
    EXPECT_FALSE(Active("PreOutScreenCanvas"));
    EXPECT_FALSE(E().routines().IsRunning(GM().countDownRoutine));
    const std::string stoppedAt = CountdownText();
    const size_t ticks = CountdownTicks();

    backend.RunSeconds(12.0);
    EXPECT_EQ(GameOvers(), 1u);
    EXPECT_EQ(SecondGameOvers(), 0u);
    EXPECT_EQ(CountdownTicks(), ticks);
    EXPECT_EQ(CountdownText(), stoppedAt);
    EXPECT_TRUE(Active("OutScreenCan"));
}

// With no advertisement ready the press stops the countdown and nothing ends; a later press with
// one ready, watched to the end, relives.
TEST_F(ReliveTest, ReliveWithNoAdReadyFreezesTheCountdownUntilAnAdIsWatched) {
    E().services().Local()->SetAdReadiness({false, false});
    Begin(1, 0);
    FallToCheck();
    backend.RunSeconds(2.5);
    TapControl("ReliveBtn");
    EXPECT_EQ(E().services().Local()->CurrentAd(), nullptr);
    const std::string frozenAt = CountdownText();
    const size_t ticks = CountdownTicks();

    backend.RunSeconds(15.0);
    EXPECT_EQ(CountdownText(), frozenAt);
    EXPECT_EQ(CountdownTicks(), ticks);
    EXPECT_EQ(GameOvers(), 0u);
    EXPECT_TRUE(Active("AdCOuntDownPanel"));
    EXPECT_TRUE(GM().isGameOver);
    EXPECT_TRUE(E().services().Local()->AdsShown().empty());

    E().services().Local()->SetAdReadiness({true, true});
    TapControl("ReliveBtn");
    ASSERT_NE(E().services().Local()->CurrentAd(), nullptr);
    E().services().Local()->CompleteAd();
    backend.RunFrame();
    EXPECT_FALSE(GM().isGameOver);
    EXPECT_FALSE(Active("PreOutScreenCanvas"));
    const int point = GM().point;
    backend.RunSeconds(1.1);
    EXPECT_GT(GM().point, point);
    EXPECT_EQ(GameOvers(), 0u);
}

// What the lane still shows is credited once and taken off its tile (a tile's diamond before its
// key); tiles and carrier slide to x = 0 in 0.5 s, the ball rises for 1 s, and its first landing
// counts without a look at the ground.
TEST_F(ReliveTest, ReliveCreditsShownPickupsSlidesTheLaneAndLiftsTheBall) {
    Prefs().SetInt("_DIAMOND", 10);
    Begin(1, 5);
    FallToCheck();
    ASSERT_TRUE(Active("MinusKeyPanel"));
    GameManager& gm = GM();

    std::vector<engine::SceneObject*> tiles = E().FindObjectsWithTag("Plateform");
    ASSERT_GE(tiles.size(), 4u);
    for (engine::SceneObject* tile : tiles) {
        Platform& p = *tile->GetComponent<Platform>();
        p.diamond->SetActive(false);
        p.key->SetActive(false);
    }
    Platform& gemTile = *tiles[0]->GetComponent<Platform>();
    Platform& keyTile = *tiles[1]->GetComponent<Platform>();
    Platform& bothTile = *tiles[2]->GetComponent<Platform>();
    gemTile.diamond->SetActive(true);
    keyTile.key->SetActive(true);
    bothTile.diamond->SetActive(true);
    bothTile.key->SetActive(true);
    tiles[3]->SetWorldPosition(tiles[3]->WorldPosition() + engine::Vec3{1.5f, 0.0f, 0.0f});
    std::vector<float> startX;
    for (engine::SceneObject* tile : tiles) startX.push_back(tile->WorldPosition().x);
    const float carrierX = gm.playerParent->WorldPosition().x;
    ASSERT_GT(std::fabs(carrierX), 1.0f);
    const int runDiamonds = gm.diamond;
    const int runKeys = gm.key;
    const int storedDiamonds = Util::GetDiamond();
    const int storedKeys = Util::GetKey();
    const int point = gm.point;

    TapControl("ReliveBtn");  // its release frame is the relive's first
    const double relivedAt = E().time().ScaledTime() - kFrame;
    EXPECT_EQ(gm.diamond, runDiamonds + 2);
    EXPECT_EQ(gm.key, runKeys + 1);
    EXPECT_EQ(Util::GetDiamond(), storedDiamonds + 2);
    EXPECT_EQ(Util::GetKey(), storedKeys - 2 + 1);
    EXPECT_FALSE(gemTile.diamond->ActiveSelf());
    EXPECT_FALSE(keyTile.key->ActiveSelf());
    EXPECT_FALSE(bothTile.diamond->ActiveSelf());
    EXPECT_TRUE(bothTile.key->ActiveSelf()) << "one pickup per tile";
    EXPECT_TRUE(Active("shadow"));

    backend.RunFrames(14);  // 0.25 s in: every slide is under way
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (std::fabs(startX[i]) < 0.05f) continue;
        const float x = tiles[i]->WorldPosition().x;
        EXPECT_GT(x * startX[i], 0.0f) << "tile " << i;
        EXPECT_LT(std::fabs(x), std::fabs(startX[i])) << "tile " << i;
    }
    const float carrierMid = gm.playerParent->WorldPosition().x;
    EXPECT_GT(carrierMid * carrierX, 0.0f);
    EXPECT_LT(std::fabs(carrierMid), std::fabs(carrierX));
    const float ballMid = gm.playerSphere->LocalPosition().y;
    EXPECT_GT(ballMid, -10.0f);
    EXPECT_LT(ballMid, 0.0f);

    backend.RunFrames(15);  // 0.5 s in
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_NEAR(tiles[i]->WorldPosition().x, 0.0f, 1e-3f) << "tile " << i;
    }
    EXPECT_NEAR(gm.playerParent->WorldPosition().x, 0.0f, 1e-3f);

    // Take the tile under the ball away: the landing that ends the rise must not look for it.
    int moved = 0;
    for (engine::SceneObject* tile : tiles) {
        const engine::Vec3 p = tile->WorldPosition();
        if (std::fabs(p.z - gm.playerParent->WorldPosition().z) < 1.0f) {
            tile->SetWorldPosition({10.0f, p.y, p.z});
            ++moved;
        }
    }
    ASSERT_EQ(moved, 1);
    ASSERT_TRUE(RunUntil([&] { return log.Count("Relive >>>>>>>>>  :>)") > 0; }, 0.6));
    EXPECT_NEAR(E().time().ScaledTime() - relivedAt, 1.0, 1.5 * kFrame);
    EXPECT_NEAR(gm.playerSphere->LocalPosition().y, 0.0f, 1e-3f);
    EXPECT_EQ(gm.point, point + 1);
    EXPECT_FALSE(gm.ReLivee);
    EXPECT_FALSE(gm.isGameOver);
    ASSERT_TRUE(RunUntil([&] { return gm.point == point + 2 || gm.isGameOver; }, 1.5));
    EXPECT_FALSE(gm.isGameOver) << "bouncing goes on from the lane's centre";
    EXPECT_EQ(log.Count("Relive >>>>>>>>>  :>)"), 1u);
}

// The relive leaves the finger up without a pause; the next touch and lift pause the run.
TEST_F(ReliveTest, AfterAReliveTheRunDoesNotPauseUntilTheNextTouch) {
    Begin(1, 5);
    FallToCheck();
    TapControl("ReliveBtn");
    ASSERT_FALSE(GM().isGameOver);
    backend.RunSeconds(1.5);
    ASSERT_FALSE(GM().isGameOver);
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    EXPECT_FALSE(Active("PausePanel"));

    Press(kPressX);
    backend.RunFrame();
    Release();
    backend.RunFrame();
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 0.0f);
    EXPECT_TRUE(Active("PausePanel"));
}

// Every relive counts; the tier the count has reached is unlocked, at most one, and a counter at
// the top stays there.
TEST_F(ReliveTest, ReliveCounterUnlocksTheTierItHasReached) {
    struct Row {
        int before;
        int after;
        const char* unlocked;  // empty: none
    };
    const Row rows[] = {
        {8, 9, ""},
        {9, 10, "AchivementRelive10"},
        {10, 11, "AchivementRelive10"},
        {48, 49, "AchivementRelive10"},
        {49, 50, "AchivementRelive50"},
        {99, 100, "AchivementRelive100"},
        {INT32_MAX, INT32_MAX, "AchivementRelive100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("counter before " + std::to_string(row.before));
        Begin(1, 5);
        ASSERT_TRUE(E().services().IsSignedIn());
        FallToCheck();
        Prefs().SetInt("ReliveCounter", row.before);
        const size_t reports = E().services().Local()->Reports().size();
        TapControl("ReliveBtn");
        ASSERT_FALSE(GM().isGameOver);
        EXPECT_EQ(Prefs().GetInt("ReliveCounter", 0), row.after);
        std::vector<std::string> unlocked;
        const auto& all = E().services().Local()->Reports();
        for (size_t i = reports; i < all.size(); ++i) {
            if (all[i].kind == "achievement") unlocked.push_back(all[i].name);
        }
        if (std::string(row.unlocked).empty()) {
            EXPECT_TRUE(unlocked.empty());
        } else {
            EXPECT_EQ(unlocked, std::vector<std::string>{row.unlocked});
        }
    }
}

// A pickup raises the stored balance when collected and once more when the run is banked.
TEST_F(GameOverTest, PickupsCountTwiceInTheStoredBalances) {
    Prefs().SetInt("_DIAMOND", 10);
    Begin(1, 0);
    StartRun();
    for (int frame = 0; GM().diamond < 3; ++frame) {
        ASSERT_LT(frame, FramesFor(90.0)) << "three diamonds never came";
        ASSERT_FALSE(GM().isGameOver) << "the steady hand missed";
        Steer();
        backend.RunFrame();
    }
    const int diamonds = GM().diamond;
    const int keys = GM().key;
    EXPECT_EQ(Util::GetDiamond(), 10 + diamonds);
    EXPECT_EQ(Util::GetKey(), keys);

    DragTo(kSteerAwayX);
    ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 30.0));
    Release();
    ASSERT_TRUE(RunUntil([&] { return Active("PreOutScreenCanvas"); }, 1.5));
    const int collectedDiamonds = GM().diamond;
    const int collectedKeys = GM().key;
    ASSERT_LE(Util::GetKey(), 2) << "expected the countdown, not the key offer";
    TapControl("AdNoThanksBtn");
    EXPECT_EQ(GameOvers(), 1u);
    EXPECT_EQ(Util::GetDiamond(), 10 + 2 * collectedDiamonds);
    EXPECT_EQ(Util::GetKey(), 2 * collectedKeys);
    EXPECT_GE(collectedDiamonds, 3);
}

// The score is stored and reported to the stored level's leaderboard; a stored level with no
// leaderboard reports nothing.
TEST_F(GameOverTest, ScoreIsStoredAndReportedToTheLevelsLeaderboard) {
    struct Row {
        int storedLevel;
        int scene;
        const char* leaderboard;  // empty: no report
    };
    const int noLevel = Marvolt::Skelda::kLevelCount + 1;
    for (const Row row : {Row{7, 7, "Travel To Newyork"}, Row{noLevel, 3, ""}}) {
        SCOPED_TRACE("stored level " + std::to_string(row.storedLevel));
        Prefs().SetInt("_KEY", 0);
        Prefs().SetInt("LevelIndex", row.storedLevel);
        Load(row.scene, false);
        backend.RunSeconds(1.0);
        FallToCheck(12);
        const size_t reports = E().services().Local()->Reports().size();
        TapControl("AdNoThanksBtn");
        EXPECT_EQ(Prefs().GetInt("_LASTSCORE", -1), 12);
        std::vector<engine::GameServiceReport> scores;
        const auto& all = E().services().Local()->Reports();
        for (size_t i = reports; i < all.size(); ++i) {
            if (all[i].kind == "score") scores.push_back(all[i]);
        }
        if (std::string(row.leaderboard).empty()) {
            EXPECT_TRUE(scores.empty());
            EXPECT_EQ(log.Count("GameOver: no leaderboard for level " + std::to_string(noLevel)),
                      1u);
        } else {
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].name, row.leaderboard);
            EXPECT_EQ(scores[0].score, 12);
            backend.RunFrame();  // the report's answer
            EXPECT_EQ(log.Count("Score reported: 12"), 1u);
        }
    }
}

// One second after the game over the score picks the result screen or the gift and its amounts.
TEST_F(EndOfRunTest, GiftFollowsTheScore) {
    struct Row {
        int score;
        int kind;  // 0: the result screen directly
        int keysFrom;
        int keysTo;
    };
    const Row rows[] = {
        {50, 0, 0, 0},  {51, 1, 0, 0},  {150, 1, 0, 0},
        {151, 3, 2, 4}, {250, 3, 2, 4}, {251, 2, 5, 7},
    };
    for (const Row& row : rows) {
        std::set<int> keysDrawn;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("score " + std::to_string(row.score) + ", seed " + std::to_string(seed));
            E().random().Seed(seed);
            Begin(1, 0);
            FallToCheck(row.score);
            TapControl("AdNoThanksBtn");
            backend.RunSeconds(0.9);
            EXPECT_FALSE(Active("OutScreenCan"));
            EXPECT_FALSE(Active("GiftScreenCanvas"));
            ASSERT_TRUE(RunUntil(
                [&] { return Active("OutScreenCan") || Active("GiftScreenCanvas"); }, 0.2));
            const GIftManagerForLevel& box = *GIftManagerForLevel::giftManagerForLevelRef;
            if (row.kind == 0) {
                EXPECT_TRUE(Active("OutScreenCan"));
                EXPECT_FALSE(Active("GiftScreenCanvas"));
                EXPECT_EQ(box.GiftType, 0);
                continue;
            }
            EXPECT_FALSE(Active("OutScreenCan"));
            EXPECT_EQ(box.GiftType, row.kind);
            // Every kind carries the drawn diamonds, a keys gift too.
            EXPECT_GE(box.GiftDiamond, row.score / 2);
            EXPECT_LE(box.GiftDiamond, row.score - 1);
            keysDrawn.insert(box.GiftKey);
        }
        if (row.kind == 0) continue;
        std::set<int> range;
        for (int k = row.keysFrom; k <= row.keysTo; ++k) range.insert(k);
        EXPECT_EQ(keysDrawn, range) << "score " << row.score << ": both ends drawn, none beyond";
    }
}

}  // namespace
