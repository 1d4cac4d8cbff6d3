// Whole demo runs of level 1: a seeded run repeats, a perfect player lands on a tile at every
// bounce through boost stage 5 and the fastest power jumps, a shorter lane would drop it, and
// what demo runs leave in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "backends/headless/headless.h"
#include "level_fixture.h"
#include "platform/engine.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/platform.h"
#include "scenes/level_scene.h"

namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::Platform;
using Marvolt::Skelda::StoredType;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

constexpr int kLevel = 1;
constexpr float kSameZ = 0.01f;
constexpr float kTileRestHeight = 88.95f;

ivorela::DemoOptions PerfectAim() {
    ivorela::DemoOptions options;
    options.aimError = 0.0f;
    return options;
}

// A headless game set up as `ivorela --demo --seed S` sets it up.
std::unique_ptr<engine::HeadlessBackend> MakeGame(uint64_t seed) {
    ivorela::Options options;
    options.mode = ivorela::RunMode::Demo;
    options.level = kLevel;
    options.seed = seed;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    EXPECT_TRUE(game.backend) << error;
    return std::move(game.backend);
}

// What `ivorela --demo --level 1 --seed S --frames F` prints after "demo ".
ivorela::DemoSummary PlayDemo(uint64_t seed, uint64_t frames) {
    std::unique_ptr<engine::HeadlessBackend> backend = MakeGame(seed);
    backend->engine().LoadSceneAsync(kLevel);
    return ivorela::DemoPlayer(*backend, seed).Play(frames);
}

// The live tile laid at `z`, if any.
engine::SceneObject* TileAt(engine::Engine& engine, float z) {
    for (engine::SceneObject* tile : engine.FindObjectsWithTag("Plateform")) {
        if (std::fabs(tile->WorldPosition().z - z) < kSameZ) return tile;
    }
    return nullptr;
}

// What was under the ball at each landing and at the fall, and how many tiles and objects the
// scene held.
struct LaneRecord {
    int landings = 0;
    std::vector<float> bareLandings;  // landing z with no tile there
    bool fell = false;
    float fallZ = 0.0f;
    float ballXAtFall = 0.0f;
    std::optional<engine::Vec3> tileAtFall;  // where the tile laid at fallZ was, if one was
    int fewestTiles = INT_MAX;
    int mostTiles = 0;
    size_t fewestObjects = SIZE_MAX;  // the watch itself left out
    size_t mostObjects = 0;
};

// Keeps the record from inside the scene, once a frame after the controller's step and before
// the tiles' polls and the bounce tweens, so it sees the lane as it was at the landing.
class LaneWatch : public engine::Component {
public:
    LaneRecord record;

    void OnFrame() override {
        LaneRecord& r = record;
        engine::Engine& e = GetEngine();
        CountObjects(e);
        const GameManager* gm = GameManager::gameManagerRef;
        if (!gm || !gm->gameIsStarted) return;
        if (gm->isGameOver) {
            // A fall leaves the target where the ball came down.
            if (!r.fell) {
                r.fell = true;
                r.fallZ = gm->posZTarget;
                r.ballXAtFall = gm->playerParent->WorldPosition().x;
                if (const engine::SceneObject* tile = TileAt(e, r.fallZ)) {
                    r.tileAtFall = tile->WorldPosition();
                }
            }
            return;
        }
        if (gm->posZTarget == target_) return;
        // The first hop leaves the start, where no tile lies.
        if (target_ > 0.0f) {
            ++r.landings;
            if (!TileAt(e, target_)) r.bareLandings.push_back(target_);
        }
        target_ = gm->posZTarget;
    }

private:
    void CountObjects(engine::Engine& e) {
        LaneRecord& r = record;
        int tiles = 0;
        for (const auto& o : e.Objects()) {
            if (o->GetComponent<Platform>()) ++tiles;
        }
        r.fewestTiles = std::min(r.fewestTiles, tiles);
        r.mostTiles = std::max(r.mostTiles, tiles);
        const size_t others = e.Objects().size() - 1;
        r.fewestObjects = std::min(r.fewestObjects, others);
        r.mostObjects = std::max(r.mostObjects, others);
    }

    float target_ = 0.0f;
};

// Pins the rhythm at its fastest right after the start (boost stage 4's shortest half-bounce,
// which the drift then never leaves) and sets off power jumps one after another. Each jump is
// laid out as a pickup lays it out: the tile at the front of the lane when it is planned is the
// pickup's tile, the thirty after it are flown over, and the jump starts from it.
class PowerJumpDrill : public engine::Component {
public:
    int jumpsWanted = 12;
    int jumpsDone = 0;
    float slowestHalfBounce = 0.0f;  // after the pin, at the landings

    void OnFrame() override {
        GameManager* gm = GameManager::gameManagerRef;
        if (!gm || !gm->gameIsStarted || gm->isGameOver) return;
        if (!pinned_) {
            pinned_ = true;
            gm->speedBounceInSeconds = 0.157f;
            gm->boostLowSpeed = 0.16f;
            gm->boostHighSpeed = 0.19f;
            gm->BoostMode = 4;
            gm->RandomChangBoostPoint4 = INT_MAX;  // stage 5 would slow the rhythm down
        }
        if (gm->posZTarget == seen_) return;  // between landings
        seen_ = gm->posZTarget;
        slowestHalfBounce = std::max(slowestHalfBounce, gm->speedBounceInSeconds);
        if (gm->JumpPower || jumpsDone >= jumpsWanted) return;
        if (pickupZ_ < 0.0f) {
            if (++calmLandings_ < kCalmLandings) return;
            gm->TempCount = gm->spawnPlatformCount;
            pickupZ_ = gm->TileposZTarget;
        } else if (std::fabs(gm->posZTarget - pickupZ_) < kSameZ) {
            // The ball is on its way to the pickup's tile and jumps from it.
            gm->JumpPowered();
            ++jumpsDone;
            pickupZ_ = -1.0f;
            calmLandings_ = 0;
        }
    }

private:
    static constexpr int kCalmLandings = 4;  // ordinary bounces between two jumps
    bool pinned_ = false;
    float seen_ = 0.0f;
    float pickupZ_ = -1.0f;
    int calmLandings_ = 0;
};

// Level 1 as the game builds it, with a lane of `tiles` and the watch (and the drill) added.
std::unique_ptr<engine::HeadlessBackend> MakeWatchedGame(uint64_t seed, int tiles, bool drill) {
    std::unique_ptr<engine::HeadlessBackend> backend = MakeGame(seed);
    backend->engine().RegisterScene(kLevel, [tiles, drill](engine::Engine& e) {
        scenes::BuildLevelScene(e, kLevel);
        e.FindObjectOfType<GameManager>(true)->numberOfPlatformToSpawnedAtStart = tiles;
        engine::SceneObject& o = e.CreateObject("DemoTestWatch");
        o.AddComponent<LaneWatch>();
        if (drill) o.AddComponent<PowerJumpDrill>();
    });
    backend->engine().LoadSceneAsync(kLevel);
    return backend;
}

LaneRecord RecordOf(engine::HeadlessBackend& backend) {
    return backend.engine().FindObjectOfType<LaneWatch>()->record;
}

// ---------------------------------------------------------------------------------------------

TEST(DemoSummaryTest, SameSeedRepeatsTheRunExactly) {
    const ivorela::DemoSummary first = PlayDemo(41, 6000);
    const ivorela::DemoSummary second = PlayDemo(41, 6000);
    EXPECT_EQ(first.Line(), second.Line());
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_GT(first.score, 0);
}

TEST(DemoSummaryTest, OtherSeedsPlayOtherRuns) {
    std::set<std::string> lines;
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) lines.insert(PlayDemo(seed, 6000).Line());
    EXPECT_GT(lines.size(), 1u);
}

// One long run of the perfect player, shared by the checks below.
class DemoPerfectRunTest : public ::testing::Test {
protected:
    static constexpr uint64_t kSeed = 3;
    // Boost stage 5 begins near frame 14,500 and the fourth power jump near 15,300.
    static constexpr uint64_t kFrames = 16000;

    static void SetUpTestSuite() {
        std::unique_ptr<engine::HeadlessBackend> backend =
            MakeWatchedGame(kSeed, scenes::LevelValues().numberOfPlatformToSpawnedAtStart, false);
        summary_ = ivorela::DemoPlayer(*backend, kSeed, PerfectAim()).Play(kFrames);
        record_ = RecordOf(*backend);
    }

    static ivorela::DemoSummary summary_;
    static LaneRecord record_;
};

ivorela::DemoSummary DemoPerfectRunTest::summary_;
LaneRecord DemoPerfectRunTest::record_;

TEST_F(DemoPerfectRunTest, PlaysThroughStageFiveAndPowerJumpsWithoutFalling) {
    EXPECT_FALSE(record_.fell) << summary_.Line();
    EXPECT_EQ(summary_.frames, kFrames);
    EXPECT_EQ(summary_.highestBoostStage, 5) << summary_.Line();
    EXPECT_GE(summary_.powerJumps, 4) << summary_.Line();
}

TEST_F(DemoPerfectRunTest, EveryLandingHasATileUnderIt) {
    EXPECT_GT(record_.landings, 400);
    EXPECT_TRUE(record_.bareLandings.empty())
        << record_.bareLandings.size() << " bare landings, the first at z "
        << record_.bareLandings.front();
}

TEST_F(DemoPerfectRunTest, TheLaneKeepsItsTenTilesAndTheSceneStaysSmall) {
    EXPECT_EQ(record_.fewestTiles, 10);
    EXPECT_EQ(record_.mostTiles, 10);
    // Road segments are added ahead and removed behind, one at a time; nothing else comes or
    // goes, so the count moves in a band of a segment or two.
    EXPECT_LE(record_.mostObjects - record_.fewestObjects, 2u)
        << record_.fewestObjects << " to " << record_.mostObjects << " objects";
}

// The fastest rhythm and one power jump after another: the perfect player, `frames` long.
struct DrillRun {
    ivorela::DemoSummary summary;
    LaneRecord record;
    int jumps = 0;
    float slowestHalfBounce = 0.0f;
};

DrillRun Drill(int tiles, uint64_t frames) {
    constexpr uint64_t kSeed = 5;
    std::unique_ptr<engine::HeadlessBackend> backend = MakeWatchedGame(kSeed, tiles, true);
    DrillRun run;
    run.summary = ivorela::DemoPlayer(*backend, kSeed, PerfectAim()).Play(frames);
    run.record = RecordOf(*backend);
    const PowerJumpDrill& drill = *backend->engine().FindObjectOfType<PowerJumpDrill>();
    run.jumps = drill.jumpsDone;
    run.slowestHalfBounce = drill.slowestHalfBounce;
    return run;
}

TEST(DemoLaneTest, TenTilesCarryThePerfectPlayerThroughTheFastestPowerJumps) {
    const DrillRun run = Drill(10, 6000);
    EXPECT_FALSE(run.record.fell) << run.summary.Line();
    EXPECT_EQ(run.jumps, 12);
    EXPECT_GE(run.summary.powerJumps, 12);
    EXPECT_LE(run.slowestHalfBounce, 0.1571f) << "the rhythm left its fastest";
    EXPECT_GT(run.record.landings, 100);
    EXPECT_TRUE(run.record.bareLandings.empty());
    EXPECT_EQ(run.record.fewestTiles, 10);
    EXPECT_EQ(run.record.mostTiles, 10);
}

TEST(DemoLaneTest, SixTilesDropThePerfectPlayerAfterAFastPowerJump) {
    const DrillRun run = Drill(6, 6000);
    ASSERT_TRUE(run.record.fell) << run.summary.Line();
    EXPECT_GE(run.jumps, 1);
    EXPECT_LE(run.slowestHalfBounce, 0.1571f) << "the rhythm left its fastest";
    EXPECT_EQ(run.record.mostTiles, 6);
    // Not a miss: the ball came down where its tile belongs, but the tile was not there in
    // time: not laid at all, or recycled to the front so late that it is still dropping in.
    if (run.record.tileAtFall) {
        EXPECT_NEAR(run.record.tileAtFall->x, run.record.ballXAtFall, 0.5f);
        EXPECT_GT(run.record.tileAtFall->y, kTileRestHeight + 0.01f)
            << "fell at z " << run.record.fallZ;
    }
}

// The store after demo runs, played on the level test's scene like any other: a case of the
// progress accessors' table of stored keys that needs the demo player to play.
using UtilTest = leveltest::LevelTest;

// What a few thousand frames of play leave in the store are keys of the table, each holding
// its table's type; a perfect run and one that ends in a fall.
TEST_F(UtilTest, ADemoRunStoresOnlyKnownKeysOfTheirType) {
    for (float aimError : {0.0f, 3.0f}) {
        SCOPED_TRACE("aim error " + std::to_string(aimError));
        Release();
        backend.RunFrame();
        Prefs().SetInt("LevelIndex", 1);
        E().LoadSceneAsync(1);
        ivorela::DemoPlayer(backend, 3, aimError).Play(4000);
        backend.RunSeconds(15.0);  // past the fall, through whatever the run's end offers
        ASSERT_GT(Prefs().Values().size(), 1u);
        for (const auto& [key, value] : Prefs().Values()) {
            const auto type = StoredKeys::TypeOf(key);
            ASSERT_TRUE(type.has_value()) << "unknown key " << key;
            const size_t expected = *type == StoredType::Int     ? 0u
                                    : *type == StoredType::Float ? 1u
                                                                 : 2u;
            EXPECT_EQ(value.index(), expected) << key;
        }
    }
}

}  // namespace
