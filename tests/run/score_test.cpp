// Scoring in a played run: the five boost stages, their announcement and its hiding, and the
// diamond and key pickups with their stored balances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "level_fixture.h"
#include "platform/prefs.h"
#include "platform/visual.h"

namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::Util;

// With the stored sensitivity at its default 0.5 the ball goes 1.5 units per 100 pixels.

struct Stage {
    float speed;
    float high;
    float low;
    int drawFrom;  // the next stage's threshold, inclusive
    int drawTo;
};

// Stages 1 to 5; the last draws nothing.
constexpr Stage kStages[5] = {
    {0.3f, 0.3f, 0.26f, 199, 209},   {0.28f, 0.26f, 0.23f, 300, 319},
    {0.25f, 0.23f, 0.19f, 380, 397}, {0.2f, 0.19f, 0.16f, 485, 499},
    {0.25f, 0.25f, 0.18f, 0, 0},
};

// The threshold of stage `stage` (2 to 5), drawn when the stage before it began.
int ThresholdOf(const GameManager& gm, int stage) {
    switch (stage) {
        case 2:
            return gm.RandomChangBoostPoint;
        case 3:
            return gm.RandomChangBoostPoint2;
        case 4:
            return gm.RandomChangBoostPoint3;
        default:
            return gm.RandomChangBoostPoint4;
    }
}

class ScoreTest : public leveltest::LevelTest {
protected:
    // Starts a run on level 1 and gives it a score to go on from, once the first hop has
    // begun: a score that is a multiple of 13 at the start would make that hop a long one.
    void StartWithScore(int point) {
        Load(1);
        backend.RunFrames(2);
        StartRun();
        GM().point = point;
    }

    bool NextScoring() {
        const int before = GM().point;
        return PlayUntil([&] { return GM().point != before; });
    }

    // Until a tile is placed; returns how many were placed in that frame (0: none in time).
    int NextPlacement() {
        int before = GM().spawnPlatformCount;
        int placed = 0;
        PlayUntil([&] {
            placed = GM().spawnPlatformCount - before;
            before = GM().spawnPlatformCount;
            return placed > 0;
        });
        return placed;
    }

    void ExpectRhythmOf(int stage) {
        const Stage& s = kStages[stage - 1];
        EXPECT_FLOAT_EQ(GM().boostHighSpeed, s.high);
        EXPECT_FLOAT_EQ(GM().boostLowSpeed, s.low);
        // The landing's own rhythm step has already moved it by one drift step.
        EXPECT_NEAR(GM().speedBounceInSeconds, s.speed, 0.0031f);
    }
};

// From a score above every threshold, each scoring enters exactly the next stage, sets its
// rhythm and draws the next threshold within its range.
TEST_F(ScoreTest, AboveEveryThresholdEachScoringEntersOnlyTheNextStage) {
    std::set<int> secondThresholds;
    for (uint64_t seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Release();
        log.Clear();
        E().random().Seed(seed);
        StartWithScore(13 * 40);  // a multiple of 13 keeps long bounces on the lane's long gaps
        for (int stage = 1; stage <= 5; ++stage) {
            SCOPED_TRACE("stage " + std::to_string(stage));
            ASSERT_TRUE(NextScoring());
            EXPECT_EQ(GM().BoostMode, stage);
            ExpectRhythmOf(stage);
            if (stage <= 4) {
                const int drawn = ThresholdOf(GM(), stage + 1);
                EXPECT_GE(drawn, kStages[stage - 1].drawFrom);
                EXPECT_LE(drawn, kStages[stage - 1].drawTo);
                EXPECT_EQ(log.Count("Boost " + std::to_string(stage) +
                                    " set RandomChangBoostPoint --> " + std::to_string(drawn)),
                          1u);
                if (stage == 1) secondThresholds.insert(drawn);
            } else {
                EXPECT_EQ(log.Count("Infinity Mode Started set speedBounceInSeconds --> 0.25"), 1u);
            }
        }
        ASSERT_TRUE(NextScoring());
        EXPECT_EQ(GM().BoostMode, 5);
        EXPECT_FLOAT_EQ(GM().boostHighSpeed, 0.25f);
        EXPECT_FLOAT_EQ(GM().boostLowSpeed, 0.18f);
    }
    EXPECT_GT(secondThresholds.size(), 1u) << "the threshold is drawn, not fixed";
}

// Stage 1 never starts below 99 and always by 119; every later stage starts at the first
// scoring at or above its drawn threshold (a power landing may pass it by several points);
// each of the first four is announced at the next tile placement, the fifth is silent.
TEST_F(ScoreTest, EachStageBeginsAtItsThresholdAndIsAnnouncedAtTheNextPlacement) {
    const std::string texts[4] = {"Boost Mode 1", "Boost Mode 2", "Boost Mode 3",
                                  "Boost Mode Infinity"};
    StartWithScore(13 * 7);
    GameManager& gm = GM();
    engine::ParticleEffect& effect = *gm.LvlUpParticals;
    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const int threshold = stage == 1 ? 119 : ThresholdOf(gm, stage);
        if (stage > 1) {
            // Just below the threshold, by whole long-bounce cycles so ball and lane keep step.
            int p = gm.point;
            while (p + 13 < threshold) p += 13;
            ASSERT_LT(p, threshold);
            gm.point = p;
        }
        for (int scorings = 0; gm.BoostMode < stage; ++scorings) {
            ASSERT_LT(scorings, 40);
            ASSERT_TRUE(NextScoring());
            if (stage == 1 && gm.point < 99) {
                EXPECT_EQ(gm.BoostMode, 0) << "at " << gm.point;
            }
            if (gm.point >= threshold) {
                ASSERT_EQ(gm.BoostMode, stage) << "at " << gm.point;
            }
            if (gm.BoostMode < stage) {
                EXPECT_EQ(gm.BoostMode, stage - 1);
            }
        }
        EXPECT_EQ(gm.BoostMode, stage) << "one stage per scoring";
        if (stage == 1) {
            EXPECT_GE(gm.point, 99);
        }
        ExpectRhythmOf(stage);

        const int plays = effect.PlayCount();
        EXPECT_EQ(gm.LocalBoostMode, stage) << "not announced before the next placement";
        ASSERT_GT(NextPlacement(), 0);
        if (stage == 5) {
            EXPECT_EQ(gm.LocalBoostMode, 5);
            ASSERT_GT(NextPlacement(), 0);
            EXPECT_EQ(gm.LocalBoostMode, 5);
            EXPECT_EQ(effect.PlayCount(), plays) << "stage 5 is not announced";
            EXPECT_EQ(gm.BoostModeText->text, texts[3]);
            break;
        }
        EXPECT_EQ(gm.LocalBoostMode, stage + 1);
        EXPECT_EQ(gm.BoostModeText->text, texts[stage - 1]);
        EXPECT_TRUE(gm.BoostModeText->Object().ActiveInHierarchy());
        EXPECT_TRUE(effect.Object().ActiveInHierarchy());
        EXPECT_EQ(effect.PlayCount(), plays + 1);
        EXPECT_TRUE(effect.IsPlaying());
        EXPECT_NEAR(effect.PlaybackTime(), 0.0f, 1e-4f);
        EXPECT_NEAR(effect.Object().WorldPosition().z, gm.BGSprite->WorldPosition().z - 33.85f,
                    1e-3f);
    }
}

// The text and the effect stay up until 3 s after the placement that followed the
// announcement, then both go.
TEST_F(ScoreTest, BoostTextHidesThreeSecondsAfterTheFollowingPlacement) {
    StartWithScore(13 * 10);  // the first scoring (131) is past any stage 1 threshold
    GameManager& gm = GM();
    ASSERT_TRUE(NextScoring());
    ASSERT_EQ(gm.BoostMode, 1);
    const int placedWithAnnouncement = NextPlacement();
    ASSERT_EQ(gm.LocalBoostMode, 2);
    if (placedWithAnnouncement < 2) {
        ASSERT_GT(NextPlacement(), 0);
    }
    const double placedAt = E().time().ScaledTime();
    engine::SceneObject& text = gm.BoostModeText->Object();
    engine::SceneObject& effect = gm.LvlUpParticals->Object();
    ASSERT_TRUE(PlayUntil([&] {
        const double elapsed = E().time().ScaledTime() - placedAt;
        if (elapsed < 3.0 - 0.5 / 60.0) {
            EXPECT_TRUE(text.ActiveSelf()) << "hidden early, after " << elapsed << " s";
            EXPECT_TRUE(effect.ActiveSelf());
            return false;
        }
        return true;
    }));
    EXPECT_FALSE(text.ActiveSelf());
    EXPECT_FALSE(effect.ActiveSelf());
}

TEST_F(ScoreTest, PickupsRaiseTheRunCountTheStoredBalanceAndTheLabel) {
    Prefs().SetInt("_DIAMOND", 40);
    Prefs().SetInt("_KEY", 3);
    Load(1);
    backend.RunFrames(2);
    GameManager& gm = GM();
    EXPECT_EQ(gm.diamondText->text, "40");
    EXPECT_EQ(gm.KeyText->text, "3");

    gm.Add1Diamond();
    gm.Add1Diamond();
    gm.Add1Key();

    EXPECT_EQ(gm.diamond, 2);
    EXPECT_EQ(gm.key, 1);
    EXPECT_EQ(Util::GetDiamond(), 42);
    EXPECT_EQ(Util::GetKey(), 4);
    EXPECT_EQ(gm.diamondText->text, "42");
    EXPECT_EQ(gm.KeyText->text, "4");
    // Committed at once, so a killed app keeps them.
    auto* memory = dynamic_cast<engine::MemoryPrefBackend*>(&Prefs().Backend());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(std::get<int32_t>(memory->Committed().at("_DIAMOND")), 42);
    EXPECT_EQ(std::get<int32_t>(memory->Committed().at("_KEY")), 4);
    EXPECT_EQ(backend.sounds().CountPlays("Audio/diamond"), 2u);
    EXPECT_EQ(backend.sounds().CountPlays("Audio/key"), 1u);
}

TEST_F(ScoreTest, PickupsAfterTheFallChangeNothing) {
    Load(1);
    StartRun();
    // Never steered, the ball soon misses a tile.
    ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 30.0));
    GameManager& gm = GM();
    const int diamonds = gm.diamond;
    const int keys = gm.key;
    const int storedDiamonds = Util::GetDiamond();
    const int storedKeys = Util::GetKey();
    const std::string diamondLabel = gm.diamondText->text;
    const std::string keyLabel = gm.KeyText->text;
    const uint64_t sounds = backend.sounds().EventCount();

    gm.Add1Diamond();
    gm.Add1Key();

    EXPECT_EQ(gm.diamond, diamonds);
    EXPECT_EQ(gm.key, keys);
    EXPECT_EQ(Util::GetDiamond(), storedDiamonds);
    EXPECT_EQ(Util::GetKey(), storedKeys);
    EXPECT_EQ(gm.diamondText->text, diamondLabel);
    EXPECT_EQ(gm.KeyText->text, keyLabel);
    EXPECT_EQ(backend.sounds().EventCount(), sounds);
}

// A balance at the top stays there instead of wrapping to a negative one.
TEST_F(ScoreTest, PickupBalancesSaturateAtTheTop) {
    struct Row {
        int stored;
        int after;
    };
    const Row rows[] = {
        {0, 1},
        {-1, 0},
        {INT32_MIN, INT32_MIN + 1},
        {INT32_MAX - 1, INT32_MAX},
        {INT32_MAX, INT32_MAX},
    };
    Load(1);
    backend.RunFrames(2);
    GameManager& gm = GM();
    for (const Row& row : rows) {
        SCOPED_TRACE("stored " + std::to_string(row.stored));
        Prefs().SetInt("_DIAMOND", row.stored);
        Prefs().SetInt("_KEY", row.stored);
        gm.Add1Diamond();
        gm.Add1Key();
        EXPECT_EQ(Util::GetDiamond(), row.after);
        EXPECT_EQ(Util::GetKey(), row.after);
        EXPECT_EQ(gm.diamondText->text, std::to_string(row.after));
        EXPECT_EQ(gm.KeyText->text, std::to_string(row.after));
    }
    gm.diamond = INT32_MAX;
    gm.key = INT32_MAX;
    gm.Add1Diamond();
    gm.Add1Key();
    EXPECT_EQ(gm.diamond, INT32_MAX);
    EXPECT_EQ(gm.key, INT32_MAX);
}

}  // namespace
