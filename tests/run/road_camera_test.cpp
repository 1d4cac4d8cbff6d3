// The scenery road (segments laid ahead on trigger entries, removed behind the camera) and the
// camera follower with the background it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"
#include "platform/physics.h"
#include "progress/levels.h"
#include "run/smooth_camera_2d.h"
#include "run/way_generator.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::SmoothCamera2D;

constexpr float kPressX = 360.0f;
constexpr float kCameraHeight = 95.5f;
constexpr float kCameraBehind = 8.63f;

class RoadTest : public leveltest::LevelTest {
protected:
    // The road's live segments, nearest first.
    std::vector<SceneObject*> Segments() {
        std::vector<SceneObject*> ways;
        for (const auto& o : E().Objects()) {
            if (o->Name() == "Way" && !o->DestroyRequested()) ways.push_back(o.get());
        }
        std::sort(ways.begin(), ways.end(), [](const SceneObject* a, const SceneObject* b) {
            return a->WorldPosition().z < b->WorldPosition().z;
        });
        return ways;
    }

    SmoothCamera2D& Follower() { return *Named("camGame").GetComponent<SmoothCamera2D>(); }
};

using CameraTest = RoadTest;

TEST_F(RoadTest, FiveSegmentsAndNoMoreWithoutTriggerEntries) {
    Load(1);
    backend.RunSeconds(3.0);
    const std::vector<SceneObject*> ways = Segments();
    ASSERT_EQ(ways.size(), 5u);
    const engine::Quat laid = engine::Quat::Euler(90.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const Vec3 p = ways[i]->WorldPosition();
        EXPECT_FLOAT_EQ(p.x, 0.0f);
        EXPECT_FLOAT_EQ(p.y, 88.0f);
        EXPECT_FLOAT_EQ(p.z, 81.0f * static_cast<float>(i));
        const engine::Quat q = ways[i]->WorldRotation();
        EXPECT_NEAR(std::fabs(q.x * laid.x + q.y * laid.y + q.z * laid.z + q.w * laid.w), 1.0f,
                    1e-5f);
    }
    EXPECT_EQ(log.Count("Trigger In"), 0u);
    ASSERT_NE(WayGenerator::wayGeneratorRef, nullptr);
    EXPECT_EQ(WayGenerator::wayGeneratorRef->wayCount, 5);
    EXPECT_EQ(E().Resolve(WayGenerator::wayGeneratorRef->go), ways.back());
}

// Exactly 15 behind the camera a segment stays; past that it goes at its next 0.3 s poll.
// With no trigger entries the five go one by one and none is added.
TEST_F(RoadTest, ASegmentGoesOnlyMoreThanFifteenBehindTheCamera) {
    Load(1);
    Follower().target = {};  // the camera stays where the test puts it
    backend.RunFrames(2);
    SceneObject& camera = Named("camGame");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const float z = 81.0f * static_cast<float>(i);
        camera.SetWorldPosition({0.0f, kCameraHeight, z + 15.0f});
        backend.RunSeconds(0.7);
        ASSERT_EQ(Segments().size(), static_cast<size_t>(5 - i));
        EXPECT_FLOAT_EQ(Segments().front()->WorldPosition().z, z);

        camera.SetWorldPosition({0.0f, kCameraHeight, z + 15.01f});
        EXPECT_TRUE(RunUntil([&] { return Segments().size() == static_cast<size_t>(4 - i); },
                             0.3 + 1.5 / 60.0));
        EXPECT_EQ(log.Count("Destroy way >>.........<< 5"), static_cast<size_t>(i + 1));
    }
    EXPECT_EQ(WayGenerator::wayGeneratorRef->wayCount, 5);
    EXPECT_EQ(log.Count("Trigger In"), 0u);
}

// Whatever collider enters a segment's trigger, each entry appends one segment 81 further on.
TEST_F(RoadTest, EachTriggerEntryAppendsOneSegment) {
    Load(1);
    backend.RunFrames(2);
    SceneObject& visitor = E().CreateObject("Visitor");
    visitor.AddComponent<engine::SphereCollider>().SetMoving(true);
    const Vec3 outside{0.0f, 92.0f, 3.0f};
    const Vec3 inside{0.0f, 92.0f, 10.0f};  // the first segment's trigger
    visitor.SetWorldPosition(outside);
    backend.RunFrame();
    for (int entry = 1; entry <= 2; ++entry) {
        visitor.SetWorldPosition(inside);
        backend.RunFrame();
        EXPECT_EQ(log.Count("Trigger In"), static_cast<size_t>(entry));
        visitor.SetWorldPosition(outside);
        backend.RunFrame();
    }
    const std::vector<SceneObject*> ways = Segments();
    ASSERT_EQ(ways.size(), 7u);
    EXPECT_FLOAT_EQ(ways[5]->WorldPosition().z, 405.0f);
    EXPECT_FLOAT_EQ(ways[6]->WorldPosition().z, 486.0f);
    EXPECT_EQ(WayGenerator::wayGeneratorRef->wayCount, 7);
}

// Through a played run the ball passes each trigger once, each pass lays one segment, the
// road reaches well ahead of the ball and the segments behind are cleared.
TEST_F(RoadTest, ThroughARunTheRoadStaysAheadOfTheBall) {
    Load(1);
    StartRun();
    const SceneObject& ball = *GM().playerSphere;
    for (int frame = 0; frame < 60 * 45; ++frame) {
        ASSERT_FALSE(GM().isGameOver) << "frame " << frame;
        Steer();
        backend.RunFrame();
        const float z = ball.WorldPosition().z;
        const std::vector<SceneObject*> ways = Segments();
        ASSERT_FALSE(ways.empty());
        ASSERT_LE(ways.size(), 7u);
        for (size_t i = 1; i < ways.size(); ++i) {
            ASSERT_FLOAT_EQ(ways[i]->WorldPosition().z - ways[i - 1]->WorldPosition().z, 81.0f);
        }
        ASSERT_GE(ways.back()->WorldPosition().z - z, 3.0f * 81.0f) << "frame " << frame;
        // Triggers lie 10 into each segment, 1 deep; the ball is 1 across.
        size_t surelyPassed = 0;
        size_t reached = 0;
        for (int seg = 0; 81.0f * static_cast<float>(seg) + 9.0f <= z; ++seg) {
            ++reached;
            if (81.0f * static_cast<float>(seg) + 11.0f <= z) ++surelyPassed;
        }
        const size_t entries = log.Count("Trigger In");
        ASSERT_GE(entries, surelyPassed) << "frame " << frame;
        ASSERT_LE(entries, reached) << "frame " << frame;
        ASSERT_EQ(WayGenerator::wayGeneratorRef->wayCount, static_cast<int>(entries) + 5);
    }
    EXPECT_GE(WayGenerator::wayGeneratorRef->wayCount, 8);
    EXPECT_GE(log.Count("Destroy way"), 3u);
}

// The landing ray must find tiles only: the road's trigger volumes are never in its way.
TEST_F(RoadTest, ADownwardRayHitsOnlyTiles) {
    Load(1);
    backend.RunFrames(2);
    int tileHits = 0;
    for (float z = 1.5f; z < 420.0f; z += 0.5f) {
        for (float x : {-6.0f, -2.0f, 0.0f, 2.0f, 6.0f}) {
            const auto hit = E().physics().Raycast({x, 110.0f, z}, {0.0f, -1.0f, 0.0f});
            if (!hit) continue;
            const SceneObject* root = hit->object->Parent();
            ASSERT_TRUE(root && root->Tag() == "Plateform")
                << "hit " << hit->object->Name() << " at x " << x << " z " << z;
            ++tileHits;
        }
    }
    EXPECT_GT(tileHits, 0);
}

// Sideways the camera closes the gap to the ball by speed x frame time each frame (at most all
// of it); its height stays, and it keeps 8.63 behind.
TEST_F(CameraTest, FollowsTheBallSidewaysAtItsRate) {
    for (float speed : {5.0f, 1.0f, 30.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        Release();
        Load(1);
        Follower().speed = speed;
        StartRun();
        const SceneObject& camera = Named("camGame");
        const SceneObject& carrier = *GM().playerParent;
        float widest = 0.0f;
        for (int frame = 0; frame < 150; ++frame) {
            DragTo(kPressX + (frame < 75 ? 150.0f : -150.0f));
            const float before = camera.WorldPosition().x;
            backend.RunFrame();
            const float factor = std::min(1.0f, speed * E().time().DeltaTime());
            const Vec3 at = camera.WorldPosition();
            const float target = carrier.WorldPosition().x;
            ASSERT_NEAR(at.x, before + (target - before) * factor, 1e-3f) << "frame " << frame;
            ASSERT_FLOAT_EQ(at.y, kCameraHeight);
            ASSERT_NEAR(at.z, carrier.WorldPosition().z - kCameraBehind, 1e-3f);
            widest = std::max(widest, std::fabs(at.x));
        }
        EXPECT_GT(widest, 0.5f) << "the drag moved the ball and the camera";
    }
}

// The background rides 92.47 ahead of the camera, above it by the stored level's lift: 19 on
// level 2, 13 on 3, 5 on 4, 18 elsewhere, whatever scene is playing.
TEST_F(CameraTest, BackgroundRidesAboveTheCameraByTheStoredLevel) {
    struct Row {
        int scene;
        int stored;
        float lift;
    };
    std::vector<Row> rows;
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        const float lift = level == 2 ? 19.0f : level == 3 ? 13.0f : level == 4 ? 5.0f : 18.0f;
        rows.push_back({level, level, lift});
    }
    rows.push_back({1, 4, 5.0f});
    rows.push_back({4, 1, 18.0f});
    rows.push_back({3, Marvolt::Skelda::kLevelCount + 1, 18.0f});
    rows.push_back({2, 0, 18.0f});
    for (const Row& row : rows) {
        SCOPED_TRACE("scene " + std::to_string(row.scene) + ", stored " +
                     std::to_string(row.stored));
        Prefs().SetInt("LevelIndex", row.stored);
        Load(row.scene, false);
        backend.RunFrames(2);
        const Vec3 camera = Named("camGame").WorldPosition();
        const Vec3 background = Named("BGSprite").WorldPosition();
        EXPECT_NEAR(background.x, camera.x, 1e-4f);
        EXPECT_NEAR(background.y, kCameraHeight + row.lift, 1e-3f);
        EXPECT_NEAR(background.z, GM().playerParent->WorldPosition().z - kCameraBehind + 92.47f,
                    1e-3f);
    }
}

TEST_F(CameraTest, NothingMovesWithoutATarget) {
    Load(1);
    backend.RunFrames(2);
    SceneObject& camera = Named("camGame");
    SceneObject& background = Named("BGSprite");
    SceneObject& marker = E().CreateObject("Marker");
    marker.SetWorldPosition({2.0f, 90.0f, 40.0f});
    Follower().target = marker.Handle();
    backend.RunFrames(60);
    EXPECT_GT(camera.WorldPosition().x, 1.9f);
    EXPECT_NEAR(camera.WorldPosition().z, 40.0f - kCameraBehind, 1e-4f);
    EXPECT_NEAR(background.WorldPosition().z, 40.0f - kCameraBehind + 92.47f, 1e-3f);

    const Vec3 cameraAt = camera.WorldPosition();
    const Vec3 backgroundAt = background.WorldPosition();
    auto expectStill = [&](const char* why) {
        EXPECT_EQ(camera.WorldPosition(), cameraAt) << why;
        EXPECT_EQ(background.WorldPosition(), backgroundAt) << why;
    };
    Follower().target = {};
    marker.SetWorldPosition({-2.0f, 90.0f, 80.0f});
    backend.RunFrames(30);
    expectStill("no target");

    const engine::ObjectHandle gone = marker.Handle();
    marker.Destroy();
    backend.RunFrame();
    Follower().target = gone;
    backend.RunFrames(30);
    expectStill("the target is gone");
}

}  // namespace
