// Colliders, the ray cast and trigger entries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/physics.h"

using engine::BoxCollider;
using engine::Engine;
using engine::Quat;
using engine::SceneObject;
using engine::SphereCollider;
using engine::Vec3;
using enginetest::EngineTest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

SceneObject& Box(Engine& e, const std::string& name, Vec3 at, Vec3 size = {1, 1, 1}) {
    SceneObject& o = e.CreateObject(name);
    o.SetWorldPosition(at);
    o.AddComponent<BoxCollider>().size = size;
    return o;
}

SceneObject& Sphere(Engine& e, const std::string& name, Vec3 at, float radius = 0.5f) {
    SceneObject& o = e.CreateObject(name);
    o.SetWorldPosition(at);
    o.AddComponent<SphereCollider>().radius = radius;
    return o;
}

std::string HitName(const engine::Physics& physics, Vec3 origin, Vec3 direction,
                    float maxDistance = INFINITY, uint32_t mask = engine::kDefaultRaycastLayers) {
    auto hit = physics.Raycast(origin, direction, maxDistance, mask);
    return hit ? hit->object->Name() : "none";
}

TEST_F(EngineTest, ColliderKeepsShapeTriggerFlagAndLayer) {
    SceneObject& o = E().CreateObject("o");
    auto& box = o.AddComponent<BoxCollider>();
    auto& ball = o.AddComponent<SphereCollider>();
    EXPECT_EQ(box.Shape(), engine::ColliderShape::Box);
    EXPECT_EQ(ball.Shape(), engine::ColliderShape::Sphere);
    EXPECT_FALSE(box.IsTrigger());
    EXPECT_EQ(box.layer, engine::kDefaultLayer);
    EXPECT_EQ(E().physics().ColliderCount(), 2u);
    o.Destroy();
    backend.RunFrame();
    EXPECT_EQ(E().physics().ColliderCount(), 0u);
}

TEST_F(EngineTest, RayHitsTheNearestBoxAtItsSurface) {
    LoadScene([](Engine& e) {
        Box(e, "far", {0, 0, 20});
        Box(e, "near", {0, 0, 10}, {2, 2, 2});
        Box(e, "behind", {0, 0, -10});
    });
    auto hit = E().physics().Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "near");
    EXPECT_EQ(hit->collider, hit->object->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit->distance, 9.0f, 1e-5f);
    EXPECT_NEAR(hit->point.z, 9.0f, 1e-5f);
    // An unnormalised direction gives the same distance in world units.
    auto scaled = E().physics().Raycast({0, 0, 0}, {0, 0, 7});
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(scaled->distance, 9.0f, 1e-5f);
}

TEST_F(EngineTest, RaySkipsWhatItMustNotHit) {
    LoadScene([](Engine& e) {
        Box(e, "wall", {0, 0, 20});
        Box(e, "trigger", {0, 0, 4}).GetComponent<BoxCollider>()->SetTrigger(true);
        Box(e, "off", {0, 0, 6}).SetActive(false);
        SceneObject& parent = e.CreateObject("hidden parent");
        parent.SetActive(false);
        SceneObject& child = parent.CreateChild("hidden child");
        child.SetWorldPosition({0, 0, 7});
        child.AddComponent<BoxCollider>();
        Box(e, "ignored", {0, 0, 8}).GetComponent<BoxCollider>()->layer =
            engine::kIgnoreRaycastLayer;
        Box(e, "enclosing", {0, 0, 0}, {4, 4, 4});  // the ray starts inside it
        Sphere(e, "enclosing ball", {0, 0, 0}, 3.0f);
    });
    const engine::Physics& p = E().physics();
    EXPECT_EQ(HitName(p, {0, 0, 0}, {0, 0, 1}), "wall");
    // Asked for every layer, the ignore-raycast box is hit.
    EXPECT_EQ(HitName(p, {0, 0, 0}, {0, 0, 1}, INFINITY, ~0u), "ignored");
    // A mask without the wall's layer hits nothing.
    EXPECT_EQ(HitName(p, {0, 0, 0}, {0, 0, 1}, INFINITY, 1u << 5), "none");
    // The enclosing shapes are hit from outside.
    EXPECT_EQ(HitName(p, {0, 0, -10}, {0, 0, 1}), "enclosing ball");
    EXPECT_EQ(HitName(p, {0, 0, -10}, {0, 0, 1}, 6.5f), "none");  // beyond reach
}

TEST_F(EngineTest, RayHitsSpheresAtTheirScaledRadius) {
    LoadScene([](Engine& e) {
        SceneObject& ball = Sphere(e, "ball", {0, 0, 10}, 0.5f);
        ball.SetLocalScale({1, 3, 1});  // the largest axis sets the world radius
    });
    auto hit = E().physics().Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 8.5f, 1e-4f);
    EXPECT_EQ(HitName(E().physics(), {1.4f, 0, 0}, {0, 0, 1}), "ball");
    EXPECT_EQ(HitName(E().physics(), {1.6f, 0, 0}, {0, 0, 1}), "none");
    EXPECT_EQ(HitName(E().physics(), {0, 0, 20}, {0, 0, 1}), "none");  // behind the ray
}

// Each case is one collider placed through its object's transform, and rays that must hit or
// miss it only if the transform is respected.
struct PlacedCase {
    const char* name;
    void (*build)(Engine&);
    Vec3 origin;
    Vec3 direction;
    bool hits;
    float distance;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

void RotatedBar(Engine& e) {
    // A long bar along x, turned a quarter about y so it lies along z.
    SceneObject& bar = Box(e, "target", {0, 0, 0}, {4, 0.2f, 0.2f});
    bar.SetLocalRotation(Quat::AxisAngle({0, 1, 0}, 90));
}

void ChildOfScaledMovedParent(Engine& e) {
    SceneObject& parent = e.CreateObject("parent");
    parent.SetLocalPosition({0, 0, 10});
    parent.SetLocalScale({2, 2, 2});
    SceneObject& child = parent.CreateChild("target");
    child.SetLocalPosition({1, 0, 0});  // world centre (2, 0, 10), half edge 1
    child.AddComponent<BoxCollider>();
}

void TurnedChildOfStretchedParent(Engine& e) {
    // The parent stretches x by 4; the child's local z turns onto the parent's x, so the
    // child's 1 x 1 x 1 box is 4 long along world x.
    SceneObject& parent = e.CreateObject("parent");
    parent.SetLocalScale({4, 1, 1});
    SceneObject& child = parent.CreateChild("target");
    child.SetLocalRotation(Quat::AxisAngle({0, 1, 0}, 90));
    child.AddComponent<BoxCollider>();
}

void CentreOffsetInScaledObject(Engine& e) {
    SceneObject& o = Box(e, "target", {0, 0, 0});
    o.SetLocalScale({1, 1, 2});
    o.GetComponent<BoxCollider>()->center = {0, 0, 5};  // world centre z = 10, half edge 1
}

void FlatPlate(Engine& e) {
    // Scaled flat along y: still a floor that stops a ray from above.
    Box(e, "target", {0, 0, 0}).SetLocalScale({10, 0, 10});
}

class PlacedColliderTest : public EngineTest, public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(PlacedColliderTest, RayRespectsTheObjectsTransform) {
    const PlacedCase& c = GetParam();
    LoadScene(c.build);
    auto hit = E().physics().Raycast(c.origin, c.direction);
    ASSERT_EQ(hit.has_value(), c.hits);
    if (c.hits) {
        EXPECT_EQ(hit->object->Name(), "target");
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, PlacedColliderTest,
    ::testing::Values(
        PlacedCase{"RotatedHit", RotatedBar, {-10, 0, 1.5f}, {1, 0, 0}, true, 9.9f},
        PlacedCase{"RotatedMissAtEnd", RotatedBar, {-10, 0, 2.5f}, {1, 0, 0}, false, 0},
        PlacedCase{"RotatedMissAlongOldAxis", RotatedBar, {1.5f, 0, -10}, {0, 0, 1}, false, 0},
        PlacedCase{"ChildHit", ChildOfScaledMovedParent, {2, 0, 0}, {0, 0, 1}, true, 9.0f},
        PlacedCase{
            "ChildHitNearEdge", ChildOfScaledMovedParent, {2.9f, 0, 0}, {0, 0, 1}, true, 9.0f},
        PlacedCase{
            "ChildMissPastEdge", ChildOfScaledMovedParent, {3.1f, 0, 0}, {0, 0, 1}, false, 0},
        PlacedCase{
            "ChildMissAtLocalPlace", ChildOfScaledMovedParent, {1, -10, 0}, {0, 1, 0}, false, 0},
        PlacedCase{
            "TurnedChildLong", TurnedChildOfStretchedParent, {-10, 0, 0}, {1, 0, 0}, true, 8.0f},
        PlacedCase{
            "TurnedChildThin", TurnedChildOfStretchedParent, {0, 0, -10}, {0, 0, 1}, true, 9.5f},
        PlacedCase{"CentreOffset", CentreOffsetInScaledObject, {0, 0, 0}, {0, 0, 1}, true, 9.0f},
        PlacedCase{"FlatPlate", FlatPlate, {3, 5, 3}, {0, -1, 0}, true, 5.0f},
        PlacedCase{"FlatPlateEdgeOn", FlatPlate, {-10, 1, 0}, {1, 0, 0}, false, 0},
        PlacedCase{
            "HugeDirection", CentreOffsetInScaledObject, {0, 0, 0}, {0, 0, 1e30f}, true, 9.0f},
        PlacedCase{
            "TinyDirection", CentreOffsetInScaledObject, {0, 0, 0}, {0, 0, 1e-30f}, true, 9.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, BadRayHitsNothingAndLogsOneLine) {
    LoadScene([](Engine& e) { Box(e, "wall", {0, 0, 5}); });
    struct Bad {
        Vec3 origin;
        Vec3 direction;
    };
    const Bad cases[] = {{{0, 0, 0}, {0, 0, 0}},
                         {{0, 0, 0}, {0, 0, kNaN}},
                         {{0, 0, 0}, {kNaN, kNaN, kNaN}},
                         {{0, 0, 0}, {0, 0, kInf}},
                         {{kNaN, 0, 0}, {0, 0, 1}}};
    for (const Bad& c : cases) {
        log.Clear();
        EXPECT_FALSE(E().physics().Raycast(c.origin, c.direction));
        EXPECT_EQ(log.Lines().size(), 1u)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    }
}

// Counts trigger entries and remembers who came in.
class EntryCounter : public engine::Component {
public:
    void OnTriggerEnter(SceneObject& other) override { others.push_back(other.Name()); }
    std::vector<std::string> others;
};

struct TriggerScene {
    SceneObject* gate = nullptr;
    SceneObject* ball = nullptr;
    EntryCounter* gateHeard = nullptr;
    EntryCounter* ballHeard = nullptr;
};

// A 1 x 1 x 1 trigger at the origin and a moving ball of radius 0.25 far to its left.
TriggerScene BuildGate(Engine& e) {
    TriggerScene s;
    s.gate = &Box(e, "gate", {0, 0, 0});
    s.gate->GetComponent<BoxCollider>()->SetTrigger(true);
    s.gateHeard = &s.gate->AddComponent<EntryCounter>();
    s.ball = &Sphere(e, "ball", {-5, 0, 0}, 0.25f);
    s.ball->GetComponent<SphereCollider>()->SetMoving(true);
    s.ballHeard = &s.ball->AddComponent<EntryCounter>();
    return s;
}

TEST_F(EngineTest, PassingThroughATriggerEntersOnce) {
    TriggerScene s;
    LoadScene([&](Engine& e) { s = BuildGate(e); });
    // 0.25 per frame from -5 to +5: about eleven frames overlap the gate.
    for (float x = -5; x <= 5; x += 0.25f) {
        s.ball->SetWorldPosition({x, 0, 0});
        backend.RunFrame();
    }
    EXPECT_EQ(s.gateHeard->others, std::vector<std::string>{"ball"});
    EXPECT_EQ(s.ballHeard->others, std::vector<std::string>{"gate"});

    // Coming back in after leaving is a new entry.
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrame();
    EXPECT_EQ(s.gateHeard->others.size(), 2u);
    EXPECT_EQ(s.ballHeard->others.size(), 2u);
    // Staying inside, even while moving about, is not.
    s.ball->SetWorldPosition({0.2f, 0.1f, 0});
    backend.RunFrames(5);
    EXPECT_EQ(s.gateHeard->others.size(), 2u);
}

TEST_F(EngineTest, OnlyMovingCollidersEnterTriggers) {
    TriggerScene s;
    EntryCounter* wallHeard = nullptr;
    LoadScene([&](Engine& e) {
        s = BuildGate(e);
        s.ball->GetComponent<SphereCollider>()->SetMoving(false);
        SceneObject& wall = Box(e, "wall", {0, 0, 0});  // solid, overlapping the gate
        wallHeard = &wall.AddComponent<EntryCounter>();
    });
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrames(2);
    EXPECT_TRUE(s.gateHeard->others.empty());
    EXPECT_TRUE(s.ballHeard->others.empty());
    EXPECT_TRUE(wallHeard->others.empty());

    // A moving ball entering a solid (non-trigger) box is no trigger entry either.
    s.gate->GetComponent<BoxCollider>()->SetTrigger(false);
    s.ball->SetWorldPosition({-5, 0, 0});
    s.ball->GetComponent<SphereCollider>()->SetMoving(true);
    backend.RunFrame();
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrame();
    EXPECT_TRUE(s.ballHeard->others.empty());
}

TEST_F(EngineTest, InactiveTriggerIsNotEntered) {
    TriggerScene s;
    LoadScene([&](Engine& e) { s = BuildGate(e); });
    s.gate->SetActive(false);
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrame();
    EXPECT_TRUE(s.ballHeard->others.empty());
}

TEST_F(EngineTest, DestroyedTriggerLeavesNothingBehind) {
    TriggerScene s;
    LoadScene([&](Engine& e) { s = BuildGate(e); });
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrame();
    ASSERT_EQ(s.ballHeard->others.size(), 1u);

    s.gate->Destroy();
    backend.RunFrames(2);  // the ball stays where the gate was
    EXPECT_EQ(s.ballHeard->others.size(), 1u);

    // A new trigger in the same place is a fresh entry, whatever memory it took over.
    SceneObject& again = Box(E(), "gate again", {0, 0, 0});
    again.GetComponent<BoxCollider>()->SetTrigger(true);
    backend.RunFrame();
    EXPECT_EQ(s.ballHeard->others, (std::vector<std::string>{"gate", "gate again"}));

    // A destroyed mover goes too; the trigger keeps working for the next one.
    s.ball->Destroy();
    backend.RunFrame();
    SceneObject& next = Sphere(E(), "next ball", {0, 0, 0}, 0.25f);
    next.GetComponent<SphereCollider>()->SetMoving(true);
    auto& nextHeard = next.AddComponent<EntryCounter>();
    backend.RunFrame();
    EXPECT_EQ(nextHeard.others, std::vector<std::string>{"gate again"});
}

// A hook may destroy the trigger it was told about (a gem picked up): nothing dangles.
TEST_F(EngineTest, TriggerHookMayDestroyTheTrigger) {
    class Pickup : public engine::Component {
    public:
        explicit Pickup(int& entries) : entries_(entries) {}
        void OnTriggerEnter(SceneObject&) override {
            ++entries_;
            Object().Destroy();
        }

    private:
        int& entries_;
    };
    TriggerScene s;
    int pickups = 0;
    LoadScene([&](Engine& e) {
        s = BuildGate(e);
        s.gate->AddComponent<Pickup>(pickups);
    });
    const engine::ObjectHandle gate = s.gate->Handle();
    s.ball->SetWorldPosition({0, 0, 0});
    backend.RunFrame();
    EXPECT_EQ(pickups, 1);
    EXPECT_EQ(s.ballHeard->others.size(), 1u);
    EXPECT_FALSE(E().IsAlive(gate));
    backend.RunFrames(2);
    EXPECT_EQ(s.ballHeard->others.size(), 1u);
}

}  // namespace
