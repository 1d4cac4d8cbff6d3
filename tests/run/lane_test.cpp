// The lane of tiles: the row laid at load, tiles placed again at the front with their drop-in,
// pickups by placement count, gaps, sideways offsets and recycling behind the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "run/platform.h"
#include "run/smooth_camera_2d.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using Marvolt::Skelda::GameManager;

constexpr float kRest = 88.95f;
// The tile's children, by the positions the run's end reads them at.
constexpr size_t kDiamond = 2;
constexpr size_t kPower = 3;
constexpr size_t kKey = 4;
// Counts at which power-jump pickups appear; the thirty tiles after each are flown over.
constexpr int kPowerCounts[] = {48, 192, 384, 528};

struct Placement {
    int count;
    Vec3 at;
    bool diamond;
    bool power;
    bool key;
};

bool Shows(const SceneObject& tile, size_t child) { return tile.Child(child)->ActiveSelf(); }

class LaneTest : public leveltest::LevelTest {
protected:
    std::vector<SceneObject*> Tiles() { return E().FindObjectsWithTag("Plateform"); }

    // The camera stays where a test puts it.
    void UnhookCamera() {
        Named("camGame").GetComponent<Marvolt::Skelda::SmoothCamera2D>()->target = {};
    }

    // New tiles through the controller's public placement, one a frame so that each picks
    // its pickups at its own count, until the count reaches `last`.
    std::vector<Placement> LayFreshTiles(int last) {
        std::vector<Placement> laid;
        while (GM().spawnPlatformCount < last) {
            GM().SpawnPlatform();
            backend.RunFrame();
            const SceneObject& tile = *Tiles().back();
            laid.push_back({GM().spawnPlatformCount, tile.WorldPosition(), Shows(tile, kDiamond),
                            Shows(tile, kPower), Shows(tile, kKey)});
        }
        return laid;
    }
};

TEST_F(LaneTest, TilesLaidAtLoadRestInARowWithoutPickups) {
    Load(1);
    for (int frame = 0; frame < 90; ++frame) {
        backend.RunFrame();
        for (SceneObject* tile : Tiles()) ASSERT_FLOAT_EQ(tile->WorldPosition().y, kRest);
    }
    const std::vector<SceneObject*> tiles = Tiles();
    ASSERT_EQ(tiles.size(), 10u);
    EXPECT_EQ(GM().spawnPlatformCount, 10);
    const char* children[] = {"cube", "jumpEffect", "diamond", "JumpPower", "key"};
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE("tile " + std::to_string(i + 1));
        const SceneObject& tile = *tiles[i];
        EXPECT_EQ(tile.Name(), "Platform");
        EXPECT_NE(tile.GetComponent<Marvolt::Skelda::Platform>(), nullptr);
        EXPECT_FLOAT_EQ(tile.WorldPosition().z, 5.0f * static_cast<float>(i + 1));
        EXPECT_LE(std::fabs(tile.WorldPosition().x), 2.5f);
        ASSERT_EQ(tile.ChildCount(), 5u);
        for (size_t c = 0; c < 5; ++c) EXPECT_EQ(tile.Child(c)->Name(), children[c]);
        EXPECT_NE(tile.Child(0)->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_FALSE(Shows(tile, kDiamond));
        EXPECT_FALSE(Shows(tile, kPower));
        EXPECT_FALSE(Shows(tile, kKey));
    }
}

// Once the run has scored, a tile placed again appears at y 92 and settles to the lane's
// height in 0.2 s, moving only in y.
TEST_F(LaneTest, ReplacedTilesDropInOnceTheRunHasScored) {
    Load(1);
    StartRun();
    struct Drop {
        SceneObject* tile;
        float x;
        float z;
        float y;
        int frames;
    };
    std::map<const SceneObject*, float> zOf;
    for (SceneObject* tile : Tiles()) zOf[tile] = tile->WorldPosition().z;
    std::vector<Drop> drops;
    int settled = 0;
    ASSERT_TRUE(PlayUntil(
        [&] {
            for (auto it = drops.begin(); it != drops.end();) {
                const Vec3 p = it->tile->WorldPosition();
                ++it->frames;
                EXPECT_FLOAT_EQ(p.x, it->x);
                EXPECT_FLOAT_EQ(p.z, it->z);
                EXPECT_LE(p.y, it->y);
                it->y = p.y;
                if (it->frames == 10) {
                    EXPECT_GT(p.y, kRest + 1e-3f) << "settled too soon";
                }
                if (it->frames < 12) {
                    ++it;
                    continue;
                }
                EXPECT_FLOAT_EQ(p.y, kRest);
                ++settled;
                it = drops.erase(it);
            }
            const float firstStep = E().time().DeltaTime() / 0.2f;
            const float firstY =
                92.0f + (kRest - 92.0f) * engine::Evaluate(engine::kDefaultEase, firstStep);
            for (SceneObject* tile : Tiles()) {
                const Vec3 p = tile->WorldPosition();
                if (p.z == zOf[tile]) continue;
                zOf[tile] = p.z;
                EXPECT_GE(GM().point, 1);
                EXPECT_NEAR(p.y, firstY, 1e-3f) << "from 92, one frame into the drop";
                drops.push_back({tile, p.x, p.z, p.y, 0});
            }
            return settled >= 6;
        },
        20.0));
}

TEST_F(LaneTest, PickupsFollowThePlacementCount) {
    Load(1);
    backend.RunFrames(2);
    const std::vector<Placement> laid = LayFreshTiles(560);
    std::vector<int> keys;
    std::vector<int> powers;
    int plain = 0;
    int diamonds = 0;
    for (const Placement& p : laid) {
        SCOPED_TRACE("count " + std::to_string(p.count));
        if (p.key) keys.push_back(p.count);
        if (p.power) powers.push_back(p.count);
        if (p.count % 42 == 0 || p.count % 48 == 0) {
            EXPECT_FALSE(p.diamond);
        } else {
            ++plain;
            diamonds += p.diamond ? 1 : 0;
        }
    }
    std::vector<int> everyFortySecond;
    for (int c = 42; c <= 560; c += 42) everyFortySecond.push_back(c);
    EXPECT_EQ(keys, everyFortySecond);  // 336 is a key, not a power jump
    EXPECT_EQ(powers, std::vector<int>(std::begin(kPowerCounts), std::end(kPowerCounts)));
    EXPECT_EQ(log.Count("Key Active....>>>"), everyFortySecond.size());
    EXPECT_EQ(GM().TempCount, 528);
    // About 40 % of ordinary tiles carry a diamond.
    EXPECT_GT(diamonds, plain * 33 / 100);
    EXPECT_LT(diamonds, plain * 47 / 100);
}

// A gap of 10 comes before each tile laid while the count stands at a multiple of 13 (the
// fourteenth tile at 75 after the thirteenth at 65), except over the thirty tiles after a
// power-jump pickup's tile, which the jump flies over and which keep the 5 spacing.
TEST_F(LaneTest, LongGapsComeEveryThirteenTilesOutsidePowerJumps) {
    Load(1);
    backend.RunFrames(2);
    const std::vector<Placement> laid = LayFreshTiles(560);
    std::map<int, float> zAt;
    float previous = 50.0f;  // the tenth tile, laid at load
    for (const Placement& p : laid) {
        zAt[p.count] = p.at.z;
        const int before = p.count - 1;
        bool flownOver = false;
        for (int w : kPowerCounts) flownOver = flownOver || (before >= w && before < w + 30);
        const float expected = before % 13 == 0 && !flownOver ? 10.0f : 5.0f;
        EXPECT_FLOAT_EQ(p.at.z - previous, expected) << "before tile " << p.count;
        previous = p.at.z;
    }
    EXPECT_FLOAT_EQ(zAt[13], 65.0f);
    EXPECT_FLOAT_EQ(zAt[14], 75.0f);
    EXPECT_FLOAT_EQ(zAt[53] - zAt[52], 5.0f);   // inside the jump from tile 48
    EXPECT_FLOAT_EQ(zAt[79] - zAt[78], 10.0f);  // the first after it
}

// Above a score of 300 no tile lies beyond +-2, below it within +-2.5; most lie at least a
// unit off the centre line, evenly to both sides, a few near it.
TEST_F(LaneTest, SidewaysOffsetsNarrowAboveThreeHundred) {
    struct Row {
        int point;
        float bound;
    };
    const Row rows[] = {{0, 2.5f}, {300, 2.5f}, {301, 2.0f}, {100000, 2.0f}};
    Load(1);
    backend.RunFrames(2);
    SceneObject& tile = *Tiles().front();
    constexpr int kDraws = 4000;
    for (const Row& row : rows) {
        SCOPED_TRACE("score " + std::to_string(row.point));
        GM().point = row.point;
        int offCentre = 0;
        int left = 0;
        int beyondTwo = 0;
        float widest = 0.0f;
        for (int i = 0; i < kDraws; ++i) {
            GM().SpawnPlatform(tile);
            const float x = tile.WorldPosition().x;
            ASSERT_LE(std::fabs(x), row.bound);
            offCentre += std::fabs(x) >= 1.0f ? 1 : 0;
            left += x < 0.0f ? 1 : 0;
            beyondTwo += std::fabs(x) > 2.0f ? 1 : 0;
            widest = std::max(widest, std::fabs(x));
        }
        EXPECT_GE(offCentre, kDraws * 70 / 100);
        EXPECT_LE(offCentre, kDraws * 95 / 100) << "some tiles lie near the centre line";
        EXPECT_NEAR(left, kDraws / 2, kDraws / 20);
        EXPECT_GT(widest, row.bound - 0.05f);
        if (row.bound < 2.5f) {
            EXPECT_EQ(beyondTwo, 0);
        }
    }
}

// Exactly 10 behind the camera a tile stays; past that it goes to the front at its next poll.
TEST_F(LaneTest, TileRecyclesOnlyMoreThanTenBehindTheCamera) {
    Load(1);
    UnhookCamera();
    backend.RunSeconds(1.2);  // past each tile's first wait
    SceneObject& camera = Named("camGame");
    SceneObject& first = *Tiles().front();
    ASSERT_FLOAT_EQ(first.WorldPosition().z, 5.0f);

    camera.SetWorldPosition({0.0f, 95.5f, 15.0f});
    backend.RunSeconds(1.0);
    EXPECT_FLOAT_EQ(first.WorldPosition().z, 5.0f);
    EXPECT_EQ(GM().spawnPlatformCount, 10);

    camera.SetWorldPosition({0.0f, 95.5f, 15.01f});
    EXPECT_TRUE(RunUntil([&] { return first.WorldPosition().z != 5.0f; }, 0.25 + 1.5 / 60.0));
    EXPECT_FLOAT_EQ(first.WorldPosition().z, 55.0f);
    EXPECT_EQ(GM().spawnPlatformCount, 11);
    EXPECT_EQ(Tiles().size(), 10u);
}

// A placed tile waits before its first poll: 1 s, or 0.5 s from boost stage 3's lower bound
// (0.19) down.
TEST_F(LaneTest, FirstPollComesSoonerFromBoostStageThree) {
    struct Row {
        float low;
        double wait;
    };
    const Row rows[] = {{0.32f, 1.0}, {0.23f, 1.0}, {0.19f, 0.5}, {0.16f, 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE("boostLowSpeed " + std::to_string(row.low));
        Load(1);
        GM().boostLowSpeed = row.low;
        UnhookCamera();
        // Every tile is far behind: each goes to the front as soon as it polls.
        Named("camGame").SetWorldPosition({0.0f, 95.5f, 10000.0f});
        SceneObject& tile = *Tiles().front();
        double moves[2] = {};
        for (double& at : moves) {
            const float z = tile.WorldPosition().z;
            ASSERT_TRUE(RunUntil([&] { return tile.WorldPosition().z != z; }, 2.0));
            at = E().time().ScaledTime();
        }
        EXPECT_NEAR(moves[1] - moves[0], row.wait, 1.0 / 60.0 + 1e-6);
    }
}

// A long perfect run through four power jumps: the tile count stays at 10, power-jump
// pickups appear at 48, 192, 384 and 528, tiles laid during a jump are centred, tiles above
// a score of 300 stay within +-2, and the ball never finds a gap it cannot cross.
TEST_F(LaneTest, ALongPerfectRunKeepsTheLaneInStep) {
    Load(1);
    StartRun();
    std::map<const SceneObject*, float> zOf;
    for (SceneObject* tile : Tiles()) zOf[tile] = tile->WorldPosition().z;
    std::vector<int> powers;
    int count = GM().spawnPlatformCount;
    bool powered = false;
    int point = 0;
    const bool done = PlayUntil(
        [&] {
            const std::vector<SceneObject*> tiles = Tiles();
            EXPECT_EQ(tiles.size(), 10u);
            std::vector<SceneObject*> placed;
            for (SceneObject* tile : tiles) {
                if (tile->WorldPosition().z == zOf[tile]) continue;
                zOf[tile] = tile->WorldPosition().z;
                placed.push_back(tile);
            }
            // Placed in lane order, so the nearer one had the lower count.
            std::sort(placed.begin(), placed.end(), [](const SceneObject* a, const SceneObject* b) {
                return a->WorldPosition().z < b->WorldPosition().z;
            });
            EXPECT_EQ(static_cast<int>(placed.size()), GM().spawnPlatformCount - count);
            for (const SceneObject* tile : placed) {
                ++count;
                const float x = tile->WorldPosition().x;
                if (Shows(*tile, kPower)) powers.push_back(count);
                if (powered) {
                    EXPECT_FLOAT_EQ(x, 0.0f) << "tile " << count << " in a power jump";
                }
                if (point > 300) {
                    EXPECT_LE(std::fabs(x), 2.0f) << "tile " << count;
                }
            }
            count = GM().spawnPlatformCount;
            powered = GM().JumpPower;
            point = GM().point;
            return count >= 540;
        },
        600.0);
    ASSERT_TRUE(done) << "the ball fell at score " << GM().point << ", tile count " << count;
    EXPECT_EQ(powers, std::vector<int>(std::begin(kPowerCounts), std::end(kPowerCounts)));
    EXPECT_EQ(log.Count("Key Active....>>>"), static_cast<size_t>(count / 42));
    int platforms = 0;
    for (const auto& o : E().Objects()) platforms += o->Name() == "Platform" ? 1 : 0;
    EXPECT_EQ(platforms, 10);
}

// The level's life is drawing only: pickups spin and bob and the ball squashes in unnamed
// children, while the pickups, the ball and its carrier keep the place and scale the run
// reads.
TEST_F(LaneTest, SpinsAndSquashesMoveOnlyTheDrawings) {
    Load(4);
    StartRun();
    const SceneObject& ball = *GM().playerSphere;
    ASSERT_EQ(ball.ChildCount(), 1u);
    const SceneObject& ballDrawing = *ball.Child(0);
    bool squashed = false;
    bool spun = false;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        ASSERT_FALSE(GM().isGameOver) << "frame " << frame;
        Steer();
        backend.RunFrame();
        E().PrepareDraw();  // what a renderer does before it draws the frame
        ASSERT_EQ(ball.LocalScale(), (Vec3{1.0f, 1.0f, 1.0f})) << "frame " << frame;
        squashed = squashed || ballDrawing.LocalScale().y < 0.95f;
        for (const SceneObject* tile : Tiles()) {
            for (size_t child : {kDiamond, kPower, kKey}) {
                const SceneObject& pickup = *tile->Child(child);
                ASSERT_EQ(pickup.LocalPosition(), (Vec3{0.0f, 1.2f, 0.0f})) << "frame " << frame;
                ASSERT_EQ(pickup.LocalScale(), (Vec3{1.0f, 1.0f, 1.0f}));
                const engine::Quat turn = pickup.Child(0)->LocalRotation();
                spun = spun || (pickup.ActiveInHierarchy() && std::fabs(turn.w) < 0.9f);
            }
        }
    }
    EXPECT_TRUE(squashed) << "the ball's drawing squashed on a landing";
    EXPECT_TRUE(spun) << "a shown pickup's drawing turned";
}

// A missed landing reads as a fall in the drawing alone: the ball's drawing shrinks away ahead
// while the ball itself drops as the run moves it, the view shakes for a moment and is still
// again, and nothing the run reads changes.
TEST_F(LaneTest, AFallShrinksTheBallsDrawingAwayAndShakesTheViewOnlyForAMoment) {
    Load(2);
    StartRun();
    const SceneObject& ball = *GM().playerSphere;
    const SceneObject& drawing = *ball.Child(0);
    for (int frame = 0; frame < 30; ++frame) {  // in play, whole and in its place
        Steer();
        backend.RunFrame();
        E().PrepareDraw();
        ASSERT_GT(drawing.LocalScale().x, 0.95f) << "frame " << frame;
        ASSERT_EQ(drawing.LocalPosition().z, 0.0f) << "frame " << frame;
    }
    DragTo(leveltest::kSteerAwayX);
    ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 30.0)) << "the ball never fell";
    bool shook = false;
    float smallest = 1.0f;
    for (int frame = 0; frame < 50; ++frame) {
        backend.RunFrame();
        E().PrepareDraw();
        ASSERT_EQ(ball.LocalScale(), (Vec3{1.0f, 1.0f, 1.0f}));
        shook = shook || engine::Length(E().look().eyeShake) > 0.01f;
        smallest = std::min(smallest, drawing.LocalScale().x);
        EXPECT_GE(drawing.LocalPosition().z, 0.0f);  // away from the eye, never nearer
    }
    EXPECT_TRUE(shook);
    EXPECT_LT(smallest, 0.4f);
    EXPECT_LT(ball.WorldPosition().y, 85.0f) << "the run still drops the ball itself";
    EXPECT_EQ(E().look().eyeShake, (Vec3{})) << "the shake has died away";
}

// A picked-up diamond's image flies up to the balance in the top-left corner while frames are
// drawn, and lands (hidden again) on time whether or not any frame was drawn.
TEST_F(LaneTest, PickedUpDiamondFliesToItsBalance) {
    Load(1);
    StartRun();
    auto flying = [&]() -> engine::UiRect* {
        for (const auto& o : E().Objects()) {
            const auto* image = o->GetComponent<engine::UiImage>();
            if (image && image->sprite == "UI/diamond" && o->Name().empty() &&
                o->ActiveInHierarchy())
                return o->GetComponent<engine::UiRect>();
        }
        return nullptr;
    };
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "not drawn");
        ASSERT_TRUE(PlayUntil([&] { return flying() != nullptr; }));
        engine::UiRect* rect = flying();
        const engine::Vec2 from = rect->anchoredPosition;
        for (int frame = 0; frame < FramesFor(0.5); ++frame) {
            Steer();
            backend.RunFrame();
            if (drawn) E().PrepareDraw();  // what a renderer does before it draws the frame
        }
        EXPECT_TRUE(rect->Object().ActiveSelf()) << "still in the air";
        if (drawn) {
            EXPECT_LT(rect->anchoredPosition.x, from.x);
            EXPECT_GT(rect->anchoredPosition.y, from.y);
        }
        ASSERT_TRUE(PlayUntil([&] { return !rect->Object().ActiveSelf(); }, 0.3));
    }
}

}  // namespace
