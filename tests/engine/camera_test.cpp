// The perspective camera: projecting world points to the viewport and back.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine_fixture.h"
#include "platform/camera.h"

using engine::Camera;
using engine::Quat;
using engine::Screen;
using engine::Vec3;
using enginetest::EngineTest;

namespace {

// A few float steps of a world point's size: the most a float world point can be trusted to.
float Tolerance(Vec3 world) { return 5e-7f * (1.0f + engine::Length(world)); }

void ExpectNear(Vec3 actual, Vec3 want, float tolerance) {
    EXPECT_NEAR(actual.x, want.x, tolerance);
    EXPECT_NEAR(actual.y, want.y, tolerance);
    EXPECT_NEAR(actual.z, want.z, tolerance);
}

class CameraTest : public EngineTest {
protected:
    Camera& MakeCamera(Vec3 position, Quat rotation, float fov = 60.0f) {
        engine::SceneObject& o = E().CreateObject("camera");
        o.SetWorldPosition(position);
        o.SetWorldRotation(rotation);
        Camera& cam = o.AddComponent<Camera>();
        cam.fieldOfView = fov;
        return cam;
    }
};

TEST_F(CameraTest, PointsOnTheAxisMapToTheViewportCentre) {
    // Moved, turned, and under a moved, turned parent, so world and local differ.
    engine::SceneObject& rig = E().CreateObject("rig");
    rig.SetLocalPosition({5, 2, -3});
    rig.SetLocalRotation(Quat::Euler(0, 45, 0));
    engine::SceneObject& o = rig.CreateChild("camera");
    o.SetLocalPosition({0, 4, -6});
    o.SetLocalRotation(Quat::Euler(25, 0, 10));
    Camera& cam = o.AddComponent<Camera>();
    for (float depth : {0.5f, 1.0f, 7.0f, 250.0f}) {
        Vec3 world = o.WorldPosition() + o.TransformDirection({0, 0, depth});
        ExpectNear(cam.WorldToViewportPoint(world), {0.5f, 0.5f, depth}, Tolerance(world));
        ExpectNear(cam.ViewportToWorldPoint({0.5f, 0.5f, depth}), world, Tolerance(world));
    }
}

// Checks the projection itself, not only that the two directions agree: at depth d the
// viewport's top edge is d tan(fov / 2) above the axis, its right edge that times the aspect.
TEST_F(CameraTest, ViewportEdgesFollowFieldOfViewAndAspect) {
    Camera& cam = MakeCamera({0, 0, 0}, Quat{}, 90.0f);  // tan(45°) = 1
    const float aspect = 720.0f / 1280.0f;
    EXPECT_FLOAT_EQ(cam.Aspect(), aspect);
    ExpectNear(cam.WorldToViewportPoint({aspect * 4, 4, 4}), {1, 1, 4}, 1e-6f);
    ExpectNear(cam.WorldToViewportPoint({-aspect * 2, -2, 2}), {0, 0, 2}, 1e-6f);
    ExpectNear(cam.WorldToViewportPoint({0, 1, 4}), {0.5f, 0.625f, 4}, 1e-6f);
    ExpectNear(cam.ViewportToWorldPoint({1, 0, 10}), {aspect * 10, -10, 10}, 1e-5f);

    cam.fieldOfView = 60.0f;
    const float top = std::tan(30.0f * engine::kDegToRad);
    ExpectNear(cam.WorldToViewportPoint({0, top * 3, 3}), {0.5f, 1, 3}, 1e-6f);
}

TEST_F(CameraTest, AspectFollowsTheScreen) {
    Camera& cam = MakeCamera({0, 0, 0}, Quat{}, 90.0f);
    Vec3 point{1, 0, 4};
    const float x720 = cam.WorldToViewportPoint(point).x;
    E().SetScreen(Screen{1920, 1080, 1.0f});  // turned to landscape
    EXPECT_FLOAT_EQ(cam.Aspect(), 1920.0f / 1080.0f);
    const float x1920 = cam.WorldToViewportPoint(point).x;
    EXPECT_NEAR(x720, 0.5f + 0.5f * (1.0f / 4) / (720.0f / 1280.0f), 1e-6f);
    EXPECT_NEAR(x1920, 0.5f + 0.5f * (1.0f / 4) / (1920.0f / 1080.0f), 1e-6f);
    // A minimised window has no size: projections stay finite.
    E().SetScreen(Screen{0, 0, 1.0f});
    EXPECT_EQ(cam.Aspect(), 1.0f);
    EXPECT_TRUE(std::isfinite(cam.WorldToViewportPoint(point).x));
}

struct PoseCase {
    const char* name;
    Vec3 position;
    Quat rotation;
    float fov;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

Quat Drifted(Quat q) {
    const float drift = 1.003f;
    return {q.x * drift, q.y * drift, q.z * drift, q.w * drift};
}

class CameraRoundTripTest : public CameraTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(CameraRoundTripTest, WorldAndViewportAreInverses) {
    const PoseCase& pose = GetParam();
    Camera& cam = MakeCamera(pose.position, pose.rotation, pose.fov);
    const engine::SceneObject& o = cam.Object();
    // World points in front of, beside and (for the algebra) behind the camera.
    const Vec3 inCameraSpace[] = {{0, 0, 1},         {0.3f, -0.2f, 2}, {-4, 3, 10}, {12, -9, 40},
                                  {0.01f, 0, 0.31f}, {50, 80, 900},    {-1, 1, -5}};
    for (Vec3 local : inCameraSpace) {
        Vec3 world = o.WorldPosition() + o.TransformDirection(local);
        Vec3 viewport = cam.WorldToViewportPoint(world);
        ExpectNear(cam.ViewportToWorldPoint(viewport), world, Tolerance(world));
    }
    const Vec3 viewports[] = {{0.5f, 0.5f, 1},   {0, 0, 5},        {1, 1, 5},
                              {0.25f, 0.8f, 17}, {1.5f, -0.5f, 3}, {0.9f, 0.1f, 700}};
    for (Vec3 viewport : viewports) {
        Vec3 world = cam.ViewportToWorldPoint(viewport);
        // The world point is rounded to float on the way: its float step, seen from the
        // camera at this depth, bounds how well the viewport point can come back.
        float tolerance = 1e-6f + Tolerance(world) * (1.0f + 1.0f / viewport.z);
        ExpectNear(cam.WorldToViewportPoint(world), viewport, tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, CameraRoundTripTest,
    ::testing::Values(PoseCase{"AtOrigin", {0, 0, 0}, Quat{}, 60.0f},
                      PoseCase{"MovedAndTurned", {3, 7.5f, -12}, Quat::Euler(20, -35, 10), 60.0f},
                      PoseCase{"FollowingTheBall", {0, 6, -40}, Quat::Euler(18, 0, 0), 45.0f},
                      // A turn built up over many frames drifts off unit length.
                      PoseCase{
                          "DriftedRotation", {1, 2, 3}, Drifted(Quat::Euler(10, 30, 0)), 60.0f},
                      PoseCase{"LookingBack", {-2, 1, 300}, Quat::Euler(-5, 180, 0), 75.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
