// The bounce chain on the real level scene: bounce kinds, the rhythm's drift, power jumps,
// resting heights and the fall, played with a finger that steers onto every tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "run/platform.h"

namespace {

using Marvolt::Skelda::StoredKeys::SwipeSensibility;

constexpr float kPressX = 360.0f;
constexpr float kFrame = 1.0f / 60.0f;

// One bounce as the player saw it, from the frame it began to the frame the next one began.
struct Bounce {
    int point = 0;       // the score when it began (its take-off landing counted)
    float half = 0.0f;   // the half-bounce duration it was started with
    float fromZ = 0.0f;  // where the carrier took off
    float toZ = 0.0f;    // where it is headed
    float extra = 0.0f;  // extra forward travel
    bool power = false;
    engine::Vec3 carrier;  // the carrier at the end of the frame the bounce began in
    int frames = 0;        // frames from its start to the next bounce's start
    float peak = -std::numeric_limits<float>::infinity();  // highest world y of the ball
};

class BounceTest : public leveltest::LevelTest {
protected:
    // Presses in the middle of the screen and records the first bounce.
    void Start() {
        StartRun(kPressX);
        Observe();
    }

    // Drags so that the ball aims at the tile nearest to where it comes down, as a careful
    // player does; with no tile there it holds the ball where it is.
    void Steer() {
        auto& gm = GM();
        if (!gm.gameIsStarted || gm.isGameOver) return;
        const float aim = ivorela::NextLandingTileX(E());
        const float stored = std::clamp(Prefs().Get(SwipeSensibility), 0.0f, 1.0f);
        float offset = aim * 100.0f / (stored + 1.0f);
        if (offset == 0.0f) offset = 0.01f;  // exactly on the press point would not steer
        DragTo(kPressX + offset);
    }

    // After every frame: a changed target means a bounce began in this frame.
    void Observe() {
        auto& gm = GM();
        if (gm.posZTarget != lastTarget_) {
            Bounce b;
            b.point = gm.point;
            b.half = gm.speedBounceInSeconds;
            b.fromZ = lastTarget_;
            b.toZ = gm.posZTarget;
            b.extra = gm.ExtraBallDistance;
            b.power = gm.JumpPower;
            b.carrier = gm.playerParent->WorldPosition();
            bounces.push_back(b);
            lastTarget_ = gm.posZTarget;
        } else if (!bounces.empty()) {
            ++bounces.back().frames;
        }
        if (!bounces.empty()) {
            bounces.back().peak = std::max(bounces.back().peak, gm.playerSphere->WorldPosition().y);
        }
    }

    void Frame() {
        Steer();
        backend.RunFrame();
        Observe();
    }

    // Steered frames until `done` holds; false when the ball fell or time ran out first.
    bool PlayUntil(const std::function<bool()>& done, double seconds = 60.0) {
        const int frames = FramesFor(seconds);
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (done()) return true;
            if (GM().isGameOver) return false;
        }
        return false;
    }

    bool PlayBounces(size_t count, double seconds = 60.0) {
        return PlayUntil([&] { return bounces.size() >= count; }, seconds);
    }

    std::vector<Bounce> bounces;

private:
    float lastTarget_ = 0.0f;
};

// Frames a tween of `seconds` takes at 60 frames a second.
double FramesOf(double seconds) { return seconds / kFrame; }

TEST_F(BounceTest, FirstBounceIsNotTestedAndEndsAtFive) {
    Load(2);
    // The carrier starts at z = 0, away from every tile: no test, no fall.
    Start();
    ASSERT_EQ(bounces.size(), 1u);
    EXPECT_FLOAT_EQ(bounces[0].fromZ, 0.0f);
    EXPECT_FLOAT_EQ(bounces[0].toZ, 5.0f);
    EXPECT_EQ(bounces[0].point, 0);
    EXPECT_FLOAT_EQ(bounces[0].extra, 0.0f);
    ASSERT_TRUE(PlayBounces(2));
    EXPECT_FALSE(GM().isGameOver);
    EXPECT_FLOAT_EQ(GM().playerParent->WorldPosition().z, 5.0f);
    EXPECT_EQ(GM().point, 1);  // the landing at z = 5 is the first one tested
}

// After the landings that bring the score to 13, 26 and 39 the bounce is long; every other
// bounce of the run is normal. The lane's wider gaps line up with them, so a careful player
// never falls.
TEST_F(BounceTest, EveryThirteenthPointGivesOneLongBounce) {
    Load(1);
    Start();
    ASSERT_TRUE(PlayBounces(42)) << "fell at score " << GM().point;
    int longOnes = 0;
    for (size_t i = 1; i + 1 < bounces.size(); ++i) {
        const Bounce& b = bounces[i];
        SCOPED_TRACE("bounce at score " + std::to_string(b.point));
        const bool isLong = b.point % 13 == 0;
        const float stretch = isLong ? 1.3f : 1.0f;
        EXPECT_FLOAT_EQ(b.extra, isLong ? 5.0f : 0.0f);
        EXPECT_FLOAT_EQ(b.toZ - b.fromZ, isLong ? 10.0f : 5.0f);
        EXPECT_NEAR(b.peak, isLong ? 93.0f : 92.5f, 0.01f);
        EXPECT_NEAR(b.frames, FramesOf(2.0 * b.half * stretch), 1.0);
        EXPECT_EQ(bounces[i + 1].point, b.point + 1);
        longOnes += isLong;
    }
    EXPECT_EQ(longOnes, 3);
}

// A run of bounces whose half-bounce starts at `first` and changes by `step` each time.
struct Segment {
    int bounces;
    double first;
    double step;
};

struct RhythmCase {
    const char* name;
    float start;  // speedBounceInSeconds before the first touch
    float low;    // boostLowSpeed
    float high;   // boostHighSpeed
    bool lengthening;
    std::vector<Segment> expected;  // from the first bounce on
};

void PrintTo(const RhythmCase& c, std::ostream* os) { *os << c.name; }

class BounceRhythmTest : public BounceTest, public ::testing::WithParamInterface<RhythmCase> {};

// The half-bounce each bounce is started with, and how long its hop really takes.
TEST_P(BounceRhythmTest, HalfBounceDriftsBetweenItsBounds) {
    const RhythmCase& c = GetParam();
    Load(2);
    auto& gm = GM();
    gm.speedBounceInSeconds = c.start;
    gm.boostLowSpeed = c.low;
    gm.boostHighSpeed = c.high;
    gm.SpeedBoolLow = !c.lengthening;
    gm.SpeedBoolHigh = c.lengthening;
    std::vector<double> expected;
    for (const Segment& seg : c.expected) {
        for (int i = 0; i < seg.bounces; ++i) expected.push_back(seg.first + seg.step * i);
    }
    Start();
    ASSERT_TRUE(PlayBounces(expected.size() + 1)) << "fell at score " << gm.point;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Bounce& b = bounces[i];
        SCOPED_TRACE("bounce " + std::to_string(i + 1));
        EXPECT_NEAR(b.half, expected[i], 1e-5);
        const double stretch = b.extra == 5.0f ? 1.3 : 1.0;
        if (i > 0) {  // the first began in the press frame, a step ahead of the chain
            EXPECT_NEAR(b.frames, FramesOf(2.0 * b.half * stretch), 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BounceRhythm, BounceRhythmTest,
    ::testing::Values(
        // 0.297, 0.294, ... down to the first at or below 0.26 (0.258), then 0.0025 longer a
        // bounce to the first at or above 0.3 (0.3005), then shorter again.
        RhythmCase{"ShortensThenLengthens",
                   0.3f,
                   0.26f,
                   0.3f,
                   false,
                   {{14, 0.297, -0.003}, {17, 0.2605, 0.0025}, {2, 0.2975, -0.003}}},
        // The scene's start, before any boost stage: the upper bound is 0, so the rhythm
        // shortens to the scene's lower bound and holds there.
        RhythmCase{"SceneStartHoldsAtLowerBound",
                   0.36f,
                   0.32f,
                   0.0f,
                   false,
                   {{14, 0.357, -0.003}, {12, 0.318, 0.0}}},
        // Set beyond the bound it is heading for, it stays put.
        RhythmCase{"StallsAboveUpperBound", 0.35f, 0.26f, 0.3f, true, {{12, 0.35, 0.0}}},
        RhythmCase{"StallsBelowLowerBound", 0.25f, 0.26f, 0.3f, false, {{12, 0.25, 0.0}}}),
    [](const ::testing::TestParamInfo<RhythmCase>& info) { return std::string(info.param.name); });

// Reaching a bound exactly counts as reaching it: the rhythm turns there.
TEST_F(BounceTest, RhythmTurnsOnABoundReachedExactly) {
    // The bounds as the bounce chain's own float steps reach them from 0.3.
    float low = 0.3f;
    for (int i = 0; i < 6; ++i) low -= 0.003f;
    float high = low;
    for (int i = 0; i < 5; ++i) high += 0.0025f;
    Load(2);
    auto& gm = GM();
    gm.speedBounceInSeconds = 0.3f;
    gm.boostLowSpeed = low;
    gm.boostHighSpeed = high;
    Start();
    ASSERT_TRUE(PlayBounces(13)) << "fell at score " << gm.point;
    EXPECT_EQ(bounces[5].half, low);
    EXPECT_EQ(bounces[6].half, low + 0.0025f);  // turned at the lower bound itself
    EXPECT_EQ(bounces[10].half, high);
    EXPECT_EQ(bounces[11].half, high - 0.003f);  // and at the upper one
}

struct RestCase {
    int level;
    float height;
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << "level " << c.level; }

class BounceRestTest : public BounceTest, public ::testing::WithParamInterface<RestCase> {};

// Every bounce takes off from the level's resting height; the ball's peak is the same on all.
TEST_P(BounceRestTest, CarrierRestsAtTheLevelsHeight) {
    Load(GetParam().level);
    Start();
    ASSERT_TRUE(PlayBounces(6));
    for (size_t i = 0; i + 1 < bounces.size(); ++i) {
        SCOPED_TRACE("bounce " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(bounces[i].carrier.y, GetParam().height);
        EXPECT_NEAR(bounces[i].peak, 92.5f, 0.01f);
    }
    EXPECT_FLOAT_EQ(GM().playerParent->WorldPosition().y, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(BounceLevels, BounceRestTest,
                         ::testing::Values(RestCase{1, 90.3f}, RestCase{2, 90.0f},
                                           RestCase{13, 90.0f}),
                         [](const ::testing::TestParamInfo<RestCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// The ball heads for the far side of the lane from its next tile and misses it.
TEST_F(BounceTest, MissedTileDropsTheBallInOneSecond) {
    Load(2);
    Start();
    ASSERT_TRUE(PlayUntil([&] { return GM().point == 3; }));
    auto& gm = GM();
    const float landing = gm.posZTarget;
    float tileX = 0.0f;
    for (engine::SceneObject* tile : E().FindObjectsWithTag("Plateform")) {
        if (std::fabs(tile->WorldPosition().z - landing) < 0.01f) tileX = tile->WorldPosition().x;
    }
    DragTo(kPressX + (tileX >= 0.0f ? -2.5f : 2.5f) * 100.0f / 1.5f);
    const size_t bouncesBefore = bounces.size();
    ASSERT_TRUE(RunUntil([&] { return gm.isGameOver; }, 2.0));
    const uint64_t miss = E().time().FrameCount();
    const engine::Vec3 carrier = gm.playerParent->WorldPosition();
    EXPECT_FLOAT_EQ(carrier.z, landing);
    EXPECT_FALSE(Named("shadow").ActiveSelf());
    EXPECT_EQ(gm.point, 3);
    engine::AudioSource& music = *Named("SoundManagerr").GetComponent<engine::AudioSource>();
    size_t falls = 0;
    for (const engine::SoundEvent& e : backend.sounds().Events()) {
        if (e.clip == "Audio/fall") {
            ++falls;
            EXPECT_EQ(e.frame, miss);
        }
    }
    EXPECT_EQ(falls, 1u);
    // Down to -10 below the carrier in exactly 60 frames, with the music on until then.
    float y = gm.playerSphere->LocalPosition().y;
    for (int i = 1; i < 60; ++i) {
        backend.RunFrame();
        SCOPED_TRACE("frame " + std::to_string(i) + " of the fall");
        ASSERT_LT(gm.playerSphere->LocalPosition().y, y);
        ASSERT_GT(gm.playerSphere->LocalPosition().y, -10.0f);
        ASSERT_TRUE(music.IsPlaying());
        y = gm.playerSphere->LocalPosition().y;
    }
    backend.RunFrame();
    EXPECT_FLOAT_EQ(gm.playerSphere->LocalPosition().y, -10.0f);
    EXPECT_FALSE(music.IsPlaying());
    bool stopped = false;
    for (const engine::SoundEvent& e : backend.sounds().Events()) {
        if (e.kind == engine::SoundEventKind::Stop && e.source == "SoundManagerr") {
            EXPECT_EQ(e.frame, miss + 60);
            stopped = true;
            break;
        }
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(log.Count("Hide Banner ... "), 1u);
    // No further bounce: the carrier stays where the last forward move left it.
    backend.RunSeconds(2.0);
    Observe();
    EXPECT_EQ(bounces.size(), bouncesBefore);
    EXPECT_FLOAT_EQ(gm.posZTarget, landing);
    EXPECT_EQ(gm.playerParent->WorldPosition(), carrier);
    EXPECT_EQ(gm.point, 3);
}

// Everything seen during one power jump, frame by frame.
struct PowerJumpWatch {
    size_t first = 0;        // index of the first power bounce
    int pickupCount = 0;     // the placement count of the pickup's tile
    int laidDuring = 0;      // tiles laid during the jump
    int grantsInFlight = 0;  // pickups granted by tiles laid ahead, away from any landing
};

class BouncePowerTest : public BounceTest {
protected:
    // Plays until the ball lands on the lane's first power-jump pickup, then flies the jump
    // out and two bounces more, checking every frame of the jump.
    PowerJumpWatch FlyFirstPowerJump() {
        PowerJumpWatch w;
        auto& gm = GM();
        EXPECT_TRUE(PlayUntil([&] { return gm.JumpPower; }, 60.0)) << "score " << gm.point;
        if (!gm.JumpPower) return w;
        w.first = bounces.size() - 1;  // the landing on the pickup began the first power bounce
        w.pickupCount = gm.TempCount;
        engine::AudioSource& music = *Named("SoundManagerr").GetComponent<engine::AudioSource>();
        std::vector<engine::SceneObject*> tiles = E().FindObjectsWithTag("Plateform");
        std::vector<float> tileZ;
        for (engine::SceneObject* t : tiles) tileZ.push_back(t->WorldPosition().z);
        while (bounces.size() < w.first + 5) {
            const bool powered = gm.JumpPower;
            const float volume = music.Volume();
            const int pickups = gm.diamond + gm.key;
            const size_t bounceCount = bounces.size();
            const float lastLaid = gm.TileposZTarget;
            const int count = gm.spawnPlatformCount;
            Frame();
            if (gm.isGameOver) {
                ADD_FAILURE() << "fell at score " << gm.point;
                return w;
            }
            const bool landed = bounces.size() != bounceCount;
            const bool ended = powered && !gm.JumpPower;
            if (powered) {
                // Up by 0.005 for each forward step (a source's volume tops out at 1), back to
                // 0.9 at the end.
                EXPECT_FLOAT_EQ(music.Volume(), ended ? 0.9f : std::min(1.0f, volume + 0.005f));
            } else {
                EXPECT_FLOAT_EQ(music.Volume(), 0.9f);
            }
            if (!powered || ended) continue;
            int laid = 0;
            for (size_t i = 0; i < tiles.size(); ++i) {
                const engine::Vec3 p = tiles[i]->WorldPosition();
                if (p.z == tileZ[i]) continue;
                tileZ[i] = p.z;
                ++laid;
                EXPECT_FLOAT_EQ(p.x, 0.0f) << "tile laid at z " << p.z;
                EXPECT_GT(p.z, gm.playerParent->WorldPosition().z + 5.0f);
                // Nothing is left on it for the ball to fly over.
                const auto* tile = tiles[i]->GetComponent<Marvolt::Skelda::Platform>();
                EXPECT_FALSE(tile->diamond->ActiveSelf()) << "diamond left at z " << p.z;
                EXPECT_FALSE(tile->key->ActiveSelf()) << "key left at z " << p.z;
            }
            w.laidDuring += laid;
            // The tiles under the flight (the thirty after the pickup's) lie evenly, each 5 after
            // the last.
            if (laid > 0 && count + laid - 1 < w.pickupCount + 30) {
                EXPECT_FLOAT_EQ(gm.TileposZTarget - lastLaid, 5.0f * static_cast<float>(laid))
                    << "count " << count;
            }
            if (!landed && gm.diamond + gm.key > pickups) {
                EXPECT_GT(laid, 0) << "a pickup granted with no tile laid";
                ++w.grantsInFlight;
            }
        }
        return w;
    }
};

// The lane's first power-jump pickup: three bounces of 50 from the centre line, ten points a
// landing, tiles laid on the centre line as the ball flies, their pickups granted at once.
TEST_F(BouncePowerTest, PowerJumpIsThreeBouncesOfFifty) {
    // A lane in which tiles flown over come round again during the jump with their diamonds.
    Marvolt::Skelda::Util::SeedRandom(2);
    Load(2);
    Start();
    const PowerJumpWatch w = FlyFirstPowerJump();
    ASSERT_EQ(bounces.size(), w.first + 5);
    EXPECT_EQ(w.pickupCount, 48);
    const int from = bounces[w.first].point;  // the pickup's landing scored as usual
    EXPECT_EQ(from, 48);
    for (size_t k = 0; k < 3; ++k) {
        const Bounce& b = bounces[w.first + k];
        SCOPED_TRACE("power bounce " + std::to_string(k + 1));
        EXPECT_TRUE(b.power);
        EXPECT_FLOAT_EQ(b.extra, 45.0f);
        EXPECT_FLOAT_EQ(b.toZ - b.fromZ, 50.0f);
        EXPECT_EQ(b.carrier.x, 0.0f);
        EXPECT_NEAR(b.peak, 94.5f, 0.01f);
        EXPECT_NEAR(b.frames, FramesOf(2.0 * b.half * 3.5), 1.0);
        EXPECT_EQ(b.point, from + 10 * static_cast<int>(k));
    }
    const Bounce& after = bounces[w.first + 3];
    EXPECT_FALSE(after.power);
    EXPECT_EQ(after.point, from + 30);
    EXPECT_EQ(bounces[w.first + 4].point, from + 31);
    EXPECT_EQ(GM().JumpCount, 0);
    EXPECT_GT(w.laidDuring, 0);
    EXPECT_GT(w.grantsInFlight, 0);
    EXPECT_EQ(Marvolt::Skelda::Util::GetDiamond(), GM().diamond);
}

}  // namespace
