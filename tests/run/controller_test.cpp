// The run controller on the real level scene: waiting for the first touch, pause and resume,
// steering by drag, the camera's forward follow, the effect sounds and the pause at game over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "progress/stored_keys.h"

namespace {

using Marvolt::Skelda::StoredKeys::Sound;
using Marvolt::Skelda::StoredKeys::SwipeSensibility;

constexpr float kPressX = 360.0f;
constexpr float kCameraBehind = 8.63f;

class ControllerTest : public leveltest::LevelTest {
protected:
    // The level with a slow start rhythm (a scene value): the first landing is 6 s away, so
    // the ball can be steered and paused at leisure without meeting a tile.
    void LoadSlow(int level = 2) {
        Load(level);
        GM().speedBounceInSeconds = 3.0f;
    }

    engine::Vec3 Carrier() { return GM().playerParent->WorldPosition(); }
    engine::Vec3 Ball() { return GM().playerSphere->WorldPosition(); }
    engine::AudioSource& Music() {
        return *Named("SoundManagerr").GetComponent<engine::AudioSource>();
    }
    engine::AudioSource& Effects() {
        return *Named("GameManager").GetComponent<engine::AudioSource>();
    }

    // The tile lying at `z`, if any.
    engine::SceneObject* TileAt(float z) {
        for (engine::SceneObject* tile : E().FindObjectsWithTag("Plateform")) {
            if (std::fabs(tile->WorldPosition().z - z) < 0.01f) return tile;
        }
        return nullptr;
    }

    // Drags (with the stored sensitivity at its default) so that the ball heads for the side
    // of the lane away from the first tile: its landing misses.
    void SteerAwayFromFirstTile() {
        engine::SceneObject* tile = TileAt(5.0f);
        ASSERT_NE(tile, nullptr);
        const float away = tile->WorldPosition().x >= 0.0f ? -2.5f : 2.5f;
        DragTo(kPressX + away * 100.0f / 1.5f);
    }

    // True when the forward move of the current normal bounce ends in the next frame.
    bool LandsNextFrame() {
        auto& gm = GM();
        const float travelled = Carrier().z - (gm.posZTarget - 5.0f);
        const float left = (1.0f - travelled / 5.0f) * 2.0f * gm.speedBounceInSeconds;
        return left > 0.0f && left <= 1.0f / 60.0f;
    }

    size_t EffectPlays() {
        size_t n = 0;
        for (const engine::SoundEvent& e : backend.sounds().Events()) {
            if (e.source == "GameManager" && e.kind != engine::SoundEventKind::Stop) ++n;
        }
        return n;
    }
};

TEST_F(ControllerTest, NothingMovesBeforeTheFirstTouch) {
    Load(2);
    EXPECT_FLOAT_EQ(E().time().FixedDeltaTime(), 0.016666668f);
    EXPECT_FLOAT_EQ(E().time().MaximumDeltaTime(), 0.083333336f);
    // A stray release (no finger was down) and a second of waiting.
    Release();
    backend.RunSeconds(1.0);
    auto& gm = GM();
    EXPECT_FALSE(gm.gameIsStarted);
    EXPECT_TRUE(gm.firstPlay);
    EXPECT_FLOAT_EQ(Carrier().z, 0.0f);
    EXPECT_FLOAT_EQ(gm.posZTarget, 0.0f);
    EXPECT_EQ(E().tweens().ActiveCount(*gm.playerSphere), 0u);
    EXPECT_EQ(E().tweens().ActiveCount(*gm.playerParent), 0u);
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    EXPECT_FALSE(Named("PausePanel").ActiveSelf());
    EXPECT_TRUE(Named("tutoAtStart").ActiveSelf());
    EXPECT_TRUE(Named("LevelNamePanel").ActiveSelf());
    EXPECT_FALSE(Named("pointText").ActiveSelf());
    EXPECT_EQ(backend.sounds().CountPlays("Audio/bg-music"), 0u);
}

TEST_F(ControllerTest, FirstPressStartsTheRunInThatFrame) {
    Load(2);
    backend.RunFrames(5);
    StartRun(kPressX);
    auto& gm = GM();
    EXPECT_TRUE(gm.gameIsStarted);
    EXPECT_TRUE(gm.gameStart);
    EXPECT_FALSE(gm.firstPlay);
    EXPECT_FLOAT_EQ(gm.posZTarget, 5.0f);
    EXPECT_GT(Carrier().z, 0.0f);  // the first forward step is already taken
    EXPECT_TRUE(Named("pointText").ActiveSelf());
    EXPECT_FALSE(Named("LevelNamePanel").ActiveSelf());
    EXPECT_FALSE(Named("tutoAtStart").ActiveSelf());
    EXPECT_FALSE(Named("PausePanel").ActiveSelf());
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    EXPECT_EQ(backend.sounds().CountPlays("Audio/bg-music"), 1u);
    EXPECT_EQ(log.Count("Show Banner ... "), 1u);
}

TEST_F(ControllerTest, ReleasePausesAtOnceAndPressResumes) {
    LoadSlow();
    StartRun(kPressX);
    backend.RunFrames(10);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("pause " + std::to_string(round + 1));
        Release();
        backend.RunFrame();
        EXPECT_FLOAT_EQ(E().time().TimeScale(), 0.0f);
        EXPECT_TRUE(Named("PausePanel").ActiveSelf());
        EXPECT_TRUE(Named("tutoAtStart").ActiveSelf());
        const engine::Vec3 carrier = Carrier();
        const engine::Vec3 ball = Ball();
        backend.RunFrames(30);
        EXPECT_EQ(Carrier(), carrier);
        EXPECT_EQ(Ball(), ball);
        EXPECT_EQ(E().tweens().ActiveCount(*GM().playerParent), 1u);  // held, not dropped

        Press(kPressX);
        backend.RunFrame();
        EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
        EXPECT_FALSE(Named("PausePanel").ActiveSelf());
        EXPECT_FALSE(Named("tutoAtStart").ActiveSelf());
        backend.RunFrames(3);
        EXPECT_GT(Carrier().z, carrier.z);
    }
}

// A finger that goes down at the very left edge reads as no finger: the run stays paused and
// dragging from there steers nothing.
TEST_F(ControllerTest, PressAtLeftEdgeReadsAsNoPress) {
    LoadSlow();
    StartRun(kPressX);
    backend.RunFrames(5);
    Release();
    backend.RunFrame();
    const engine::Vec3 carrier = Carrier();
    Press(0.0f);
    backend.RunFrame();
    DragTo(200.0f);
    backend.RunFrames(30);
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 0.0f);
    EXPECT_TRUE(Named("PausePanel").ActiveSelf());
    EXPECT_EQ(Carrier(), carrier);
    EXPECT_FLOAT_EQ(GM().pressX, 0.0f);
}

// Steering is position control from the press point: a finger back exactly on that point
// stops steering and the ball stays off-centre instead of drifting home.
TEST_F(ControllerTest, DragBackToPressPointLeavesTheBallWhereItWas) {
    LoadSlow();
    StartRun(kPressX);
    DragTo(kPressX + 100.0f);
    backend.RunFrames(60);
    const float x = Carrier().x;
    const float pan = Music().PanStereo();
    EXPECT_NEAR(x, 1.5f, 0.01f);
    DragTo(kPressX);
    backend.RunFrames(60);
    EXPECT_EQ(Carrier().x, x);
    EXPECT_EQ(Music().PanStereo(), pan);
    // A hair off the press point steers again, towards the centre.
    DragTo(kPressX + 0.01f);
    backend.RunFrames(60);
    EXPECT_NEAR(Carrier().x, 0.00015f, 1e-3f);
}

// A drag is measured in CSS pixels: the same 44-pixel finger travel aims the ball at the same x
// on a phone of any pixel ratio (44 / 100 x 1.5 = 0.66 at the default sensitivity), and a
// screen with no sensible ratio steers by its pixels.
TEST_F(ControllerTest, TheSameDragSteersTheSameAtEveryPixelRatio) {
    struct Case {
        float ratio;
        float pixelsPerCss;  // what the drag covers on the screen
    };
    const Case cases[] = {{1.0f, 1.0f}, {2.0f, 2.0f}, {2.625f, 2.625f},
                          {3.0f, 3.0f}, {0.0f, 1.0f}, {-2.0f, 1.0f}};
    std::vector<float> aimed;
    for (const Case& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio));
        const int width = static_cast<int>(360 * c.pixelsPerCss);
        const int height = static_cast<int>(640 * c.pixelsPerCss);
        E().SetScreen({width, height, c.ratio});
        LoadSlow();
        const float middle = width / 2.0f;
        backend.Press({middle, height / 2.0f});
        backend.RunFrame();
        backend.Move({middle + 44.0f * c.pixelsPerCss, height / 2.0f});
        backend.RunFrames(90);
        aimed.push_back(Carrier().x);
        EXPECT_NEAR(Carrier().x, 0.66f, 0.01f);
        backend.Release();
        backend.RunFrame();
    }
    for (float x : aimed) EXPECT_EQ(x, aimed[0]);
}

// The camera stays 8.63 behind the carrier after every forward step, even within the frame
// (its follower alone would trail by a step); its height and sideways place are left alone.
TEST_F(ControllerTest, CameraKeepsItsDistanceBehindTheCarrier) {
    LoadSlow();
    const engine::Vec3 start = Named("camGame").WorldPosition();
    StartRun(kPressX);
    for (int i = 0; i < 120; ++i) {
        backend.RunFrame();
        const engine::Vec3 cam = Named("camGame").WorldPosition();
        ASSERT_NEAR(cam.z, Carrier().z - kCameraBehind, 1e-4f) << "frame " << i;
        ASSERT_FLOAT_EQ(cam.y, start.y);
        ASSERT_FLOAT_EQ(cam.x, start.x);
    }
    EXPECT_GT(Carrier().z, 1.0f);
}

struct SoundCase {
    const char* name;
    int sound;  // stored "Sound"
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class ControllerSoundTest : public ControllerTest,
                            public ::testing::WithParamInterface<SoundCase> {};

// A run that picks up a power jump, bounces once and falls: with sound on, the key, the
// bounce and the fall are heard, the fall at the volume the bounce left; with sound off
// nothing is heard and the effects' volume is never touched.
TEST_P(ControllerSoundTest, EffectsFollowTheStoredSoundSetting) {
    const bool on = GetParam().sound == 1;
    Prefs().Set(Sound, GetParam().sound);
    Load(2);
    StartRun(kPressX);
    GM().JumpPowered();
    SteerAwayFromFirstTile();
    ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 3.0));
    const uint64_t missFrame = E().time().FrameCount();
    const auto& rec = backend.sounds();
    EXPECT_EQ(rec.CountPlays("Audio/key"), on ? 1u : 0u);
    EXPECT_EQ(rec.CountPlays("Audio/jump"), on ? 1u : 0u);
    EXPECT_EQ(rec.CountPlays("Audio/fall"), on ? 1u : 0u);
    for (const engine::SoundEvent& e : rec.Events()) {
        if (e.source != "GameManager") continue;
        SCOPED_TRACE(e.clip);
        EXPECT_TRUE(on);
        if (e.clip == "Audio/key") {
            EXPECT_FLOAT_EQ(e.volume, 0.4f);
        } else if (e.clip == "Audio/jump") {
            EXPECT_FLOAT_EQ(e.volume, 0.7f);
        } else if (e.clip == "Audio/fall") {
            EXPECT_FLOAT_EQ(e.volume, 0.7f);
            EXPECT_EQ(e.frame, missFrame);
        }
    }
    EXPECT_FLOAT_EQ(Effects().Volume(), on ? 0.7f : 1.0f);
    if (!on) {
        EXPECT_EQ(EffectPlays(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(ControllerStored, ControllerSoundTest,
                         ::testing::Values(SoundCase{"On", 1}, SoundCase{"Off", 0}),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                             return std::string(info.param.name);
                         });

// The finger lifts in the very frame the ball misses its tile: the pause panel opens, and the
// next frame, with the run over, closes it and lets time run again for the fall.
TEST_F(ControllerTest, GameOverClosesAPausePanelAndRestoresTime) {
    Load(2);
    StartRun(kPressX);
    SteerAwayFromFirstTile();
    ASSERT_TRUE(RunUntil([&] { return LandsNextFrame(); }, 3.0));
    Release();
    backend.RunFrame();
    ASSERT_TRUE(GM().isGameOver);
    EXPECT_TRUE(Named("PausePanel").ActiveSelf());
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 0.0f);
    backend.RunFrame();
    EXPECT_FALSE(Named("PausePanel").ActiveSelf());
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    // Presses and releases change nothing now.
    StartRun(kPressX);
    Release();
    backend.RunFrame();
    EXPECT_FALSE(Named("PausePanel").ActiveSelf());
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    const float y = GM().playerSphere->LocalPosition().y;
    backend.RunFrames(5);
    EXPECT_LT(GM().playerSphere->LocalPosition().y, y);  // the fall goes on
}

// A run replaced while paused (by a script's load, say) takes its pause with it: the time scale
// is the engine's, and the home screen after it would stand still, its daily reward panel never
// opening.
TEST_F(ControllerTest, SceneAfterAPausedRunIsNotFrozen) {
    LoadSlow();
    StartRun(kPressX);
    backend.RunFrames(5);
    Release();
    backend.RunFrame();
    ASSERT_FLOAT_EQ(E().time().TimeScale(), 0.0f);
    E().LoadSceneAsync(0);
    backend.RunFrame();
    EXPECT_FLOAT_EQ(E().time().TimeScale(), 1.0f);
    EXPECT_TRUE(RunUntil([&] { return Named("DailyRewardCanvas").ActiveSelf(); }, 5.0));
}

struct SteerCase {
    const char* name;
    bool stored;        // whether "swipeSensibility" is stored at all
    float sensitivity;  // the stored value
    float offset;       // drag from the press point, in pixels
    float aim;          // where the carrier settles
};

void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class ControllerSteerTest : public ControllerTest,
                            public ::testing::WithParamInterface<SteerCase> {};

// The carrier settles at (stored sensitivity + 1) x offset / 100, within the lane's +-2.5; a
// damaged stored sensitivity counts as the nearest end of the bar's 0 to 1. The music pans
// with it.
TEST_P(ControllerSteerTest, DragOffsetSetsWhereTheBallSettles) {
    const SteerCase& c = GetParam();
    if (c.stored) Prefs().Set(SwipeSensibility, c.sensitivity);
    LoadSlow();
    StartRun(kPressX);
    DragTo(kPressX + c.offset);
    backend.RunFrames(90);
    const engine::Vec3 p = Carrier();
    ASSERT_TRUE(std::isfinite(p.x));
    EXPECT_NEAR(p.x, c.aim, 1e-3f);
    EXPECT_FLOAT_EQ(p.y, 90.0f);
    EXPECT_NEAR(Music().PanStereo(), p.x / 3.0f, 1e-6f);
    EXPECT_FALSE(GM().isGameOver);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    ControllerOffsets, ControllerSteerTest,
    ::testing::Values(SteerCase{"Default100", false, 0.0f, 100.0f, 1.5f},
                      SteerCase{"Default300", false, 0.0f, 300.0f, 2.5f},
                      SteerCase{"DefaultMinus300", false, 0.0f, -300.0f, -2.5f},
                      SteerCase{"DefaultMinus40", false, 0.0f, -40.0f, -0.6f},
                      SteerCase{"Zero100", true, 0.0f, 100.0f, 1.0f},
                      SteerCase{"Zero300", true, 0.0f, 300.0f, 2.5f},
                      SteerCase{"ZeroMinus300", true, 0.0f, -300.0f, -2.5f},
                      SteerCase{"Half100", true, 0.5f, 100.0f, 1.5f},
                      SteerCase{"Half300", true, 0.5f, 300.0f, 2.5f},
                      SteerCase{"One100", true, 1.0f, 100.0f, 2.0f},
                      SteerCase{"One300", true, 1.0f, 300.0f, 2.5f},
                      SteerCase{"OneMinus300", true, 1.0f, -300.0f, -2.5f},
                      SteerCase{"Negative", true, -3.0f, 100.0f, 1.0f},
                      SteerCase{"Seven", true, 7.0f, 100.0f, 2.0f},
                      SteerCase{"NotANumber", true, kNaN, 100.0f, 1.0f},
                      SteerCase{"PlusInfinity", true, kInf, 100.0f, 2.0f},
                      SteerCase{"MinusInfinity", true, -kInf, -100.0f, -1.0f}),
    [](const ::testing::TestParamInfo<SteerCase>& info) { return std::string(info.param.name); });

}  // namespace
