// What the engine keeps from one frame to the next (world transforms, collider shapes, the
// first-frame and routine looks) follows every change that matters, to the last bit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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
using enginetest::FrameHook;
using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;

namespace {

// A fresh copy of the object's chain of parents: its world values are worked out from nothing.
SceneObject& FreshCopy(Engine& e, const SceneObject& o) {
    SceneObject* parent = o.Parent() ? &FreshCopy(e, *o.Parent()) : nullptr;
    SceneObject& copy = e.CreateObject("copy", parent);
    copy.SetLocalPosition(o.LocalPosition());
    copy.SetLocalRotation(o.LocalRotation());
    copy.SetLocalScale(o.LocalScale());
    return copy;
}

void ExpectSameBits(Vec3 a, Vec3 b) {
    EXPECT_TRUE(engine::SameBits(a, b))
        << a.x << " " << a.y << " " << a.z << " against " << b.x << " " << b.y << " " << b.z;
}

struct Tree {
    SceneObject* top;
    SceneObject* middle;
    SceneObject* leaf;
    SceneObject* elsewhere;
};

struct TreeChange {
    const char* name;
    std::function<void(Tree&)> change;
};

class WorldValues : public EngineTest, public ::testing::WithParamInterface<TreeChange> {};

TEST_P(WorldValues, FollowEveryChangeUpTheTree) {
    Engine& e = E();
    Tree t;
    t.elsewhere = &e.CreateObject("elsewhere");  // older than the tree
    t.elsewhere->SetLocalPosition({-7.0f, 1.0f, 0.5f});
    t.elsewhere->SetLocalRotation(Quat::Euler(90.0f, 0.0f, 0.0f));
    t.top = &e.CreateObject("top");
    t.top->SetLocalPosition({1.5f, -2.0f, 30.25f});
    t.top->SetLocalRotation(Quat::Euler(10.0f, 35.0f, -5.0f));
    t.middle = &t.top->CreateChild("middle");
    t.middle->SetLocalPosition({0.3f, 4.0f, -1.1f});
    t.middle->SetLocalScale({2.0f, 0.5f, 3.0f});
    t.leaf = &t.middle->CreateChild("leaf");
    t.leaf->SetLocalPosition({0.7f, 0.1f, 2.9f});
    t.leaf->SetLocalRotation(Quat::Euler(0.0f, -60.0f, 20.0f));
    // Read once, so anything kept from before the change would show.
    (void)t.leaf->WorldPosition();
    (void)t.leaf->WorldRotation();
    (void)t.leaf->LossyScale();

    GetParam().change(t);

    const SceneObject& fresh = FreshCopy(e, *t.leaf);
    ExpectSameBits(t.leaf->WorldPosition(), fresh.WorldPosition());
    const Quat q = t.leaf->WorldRotation();
    const Quat r = fresh.WorldRotation();
    EXPECT_TRUE(engine::SameBits(Vec3{q.x, q.y, q.z}, Vec3{r.x, r.y, r.z}) &&
                engine::SameBits(q.w, r.w));
    ExpectSameBits(t.leaf->LossyScale(), fresh.LossyScale());
    ExpectSameBits(t.leaf->TransformDirection({0, 0, 1}), fresh.TransformDirection({0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorldValues,
    ::testing::Values(
        TreeChange{"TopMoves",
                   [](Tree& t) {
                       t.top->SetLocalPosition({9.0f, 8.0f, 7.0f});
                   }},
        TreeChange{"TopTurns",
                   [](Tree& t) { t.top->SetLocalRotation(Quat::Euler(0.0f, 90.0f, 0.0f)); }},
        TreeChange{"MiddleStretches",
                   [](Tree& t) {
                       t.middle->SetLocalScale({1, 4, 1});
                   }},
        TreeChange{"MiddlePlacedInTheWorld",
                   [](Tree& t) {
                       t.middle->SetWorldPosition({0.0f, 0.0f, 100.0f});
                   }},
        TreeChange{"LeafTurnedInTheWorld",
                   [](Tree& t) { t.leaf->SetWorldRotation(Quat::Euler(5.0f, 5.0f, 5.0f)); }},
        TreeChange{"LeafMovesToAnotherParent", [](Tree& t) { t.leaf->SetParent(t.elsewhere); }},
        TreeChange{"MiddleMovesToAnotherParent", [](Tree& t) { t.middle->SetParent(t.elsewhere); }},
        TreeChange{"MiddleBecomesARoot", [](Tree& t) { t.middle->SetParent(nullptr); }},
        TreeChange{"SomethingElseMoves",
                   [](Tree& t) {
                       t.elsewhere->SetLocalPosition({1.0f, 2.0f, 3.0f});
                   }}),
    [](const ::testing::TestParamInfo<TreeChange>& info) { return info.param.name; });

// Writes every trigger entry it hears as "object:other".
class EntryNote : public engine::Component {
public:
    explicit EntryNote(Journal& journal) : journal_(journal) {}
    void OnTriggerEnter(SceneObject& other) override {
        journal_.push_back(Object().Name() + ":" + other.Name());
    }

private:
    Journal& journal_;
};

struct Lane {
    SceneObject* ball;
    SceneObject* holder;
    BoxCollider* gate;
};

Lane BuildLane(Engine& e, Journal& j) {
    Lane lane;
    lane.ball = &e.CreateObject("ball");
    auto& sphere = lane.ball->AddComponent<SphereCollider>();
    sphere.radius = 0.5f;
    sphere.SetMoving(true);
    lane.holder = &e.CreateObject("holder");
    lane.holder->SetLocalPosition({0.0f, 0.0f, 50.0f});
    SceneObject& gate = lane.holder->CreateChild("gate");
    lane.gate = &gate.AddComponent<BoxCollider>();
    lane.gate->SetTrigger(true);
    gate.AddComponent<EntryNote>(j);
    return lane;
}

TEST_F(EngineTest, TriggerFollowsItsParentAndItsOwnShape) {
    Lane lane;
    LoadScene([&](Engine& e) { lane = BuildLane(e, j); });
    backend.RunFrames(2);
    EXPECT_TRUE(j.empty());

    lane.holder->SetLocalPosition({0.0f, 0.0f, 0.0f});  // the parent brings the gate to the ball
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("gate:ball"));

    j.clear();
    lane.gate->center = {0.0f, 0.0f, 20.0f};  // the shape alone moves away: an exit
    backend.RunFrame();
    lane.gate->center = {};  // and back: a new entry
    backend.RunFrame();
    lane.gate->size = {0.0f, 0.0f, 0.0f};  // the ball's centre is still inside a flat box
    backend.RunFrame();
    lane.gate->center = {0.0f, 0.0f, 0.6f};  // a point just out of reach: an exit
    backend.RunFrame();
    lane.gate->size = {1.0f, 1.0f, 1.0f};  // grows back to touch the ball
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("gate:ball", "gate:ball"));
}

// A ball that only touches a trigger's face enters it, near the origin as far down the lane:
// skipping far triggers must never skip one this close.
TEST_F(EngineTest, TouchingATriggerIsAnEntryAnywhereOnTheLane) {
    for (float z : {0.0f, 1000.0f, 40000.0f}) {
        Lane lane;
        j.clear();
        LoadScene([&](Engine& e) { lane = BuildLane(e, j); });
        lane.holder->SetLocalPosition({0.0f, 0.0f, z});
        lane.ball->SetLocalPosition({0.0f, 0.0f, z + 1.0f});  // face at +0.5, radius 0.5
        backend.RunFrame();
        EXPECT_THAT(j, ElementsAre("gate:ball")) << "at z " << z;
    }
}

TEST_F(EngineTest, TriggersEnteredInOneFrameAreHeardInCreationOrder) {
    SceneObject* ball = nullptr;
    LoadScene([&](Engine& e) {
        for (const char* name : {"c", "a", "far", "b"}) {
            SceneObject& gate = e.CreateObject(name);
            gate.SetLocalPosition({0.0f, 0.0f, std::string(name) == "far" ? 30.0f : 10.0f});
            gate.AddComponent<BoxCollider>().SetTrigger(true);
            gate.AddComponent<EntryNote>(j);
        }
        ball = &e.CreateObject("ball");
        auto& sphere = ball->AddComponent<SphereCollider>();
        sphere.SetMoving(true);
        ball->AddComponent<EntryNote>(j);
    });
    ball->SetLocalPosition({0.0f, 0.0f, 10.2f});
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("c:ball", "ball:c", "a:ball", "ball:a", "b:ball", "ball:b"));
}

// Turns another object on from its own hook, as game code does.
class Waker : public engine::Component {
public:
    Waker(SceneObject*& target, bool inFirstFrame) : target_(target), inFirstFrame_(inFirstFrame) {}
    void OnFirstFrame() override {
        if (inFirstFrame_) target_->SetActive(true);
    }
    void OnFrame() override {
        if (!inFirstFrame_ && target_ && !target_->ActiveSelf()) target_->SetActive(true);
    }

private:
    SceneObject*& target_;
    bool inFirstFrame_;
};

TEST_F(EngineTest, FirstFrameWaitsForTheObjectToComeBack) {
    SceneObject* early = nullptr;
    SceneObject* late = nullptr;
    LoadScene([&](Engine& e) {
        early = &e.CreateObject("early");
        early->AddComponent<Probe>(j);
        early->SetActive(false);
        late = &e.CreateObject("late");
        late->AddComponent<Probe>(j);
        late->SetActive(false);
    });
    backend.RunFrames(10);
    EXPECT_THAT(j, ElementsAre("early:Create", "late:Create"));
    // Woken in the other order, they still start in creation order, in the next frame.
    late->SetActive(true);
    early->SetActive(true);
    j.clear();
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("early:FirstFrame", "late:FirstFrame", "early:Frame", "late:Frame"));
}

// A tile's pickup shown again has nothing left to start, but a child that waited all along
// under it still starts when the pickup comes back.
TEST_F(EngineTest, FirstFrameOfAChildWaitsForItsParentToComeBack) {
    SceneObject* pickup = nullptr;
    SceneObject* sparkle = nullptr;
    LoadScene([&](Engine& e) {
        pickup = &e.CreateObject("pickup");
        pickup->AddComponent<Probe>(j);
        sparkle = &pickup->CreateChild("sparkle");
        sparkle->AddComponent<Probe>(j);
        sparkle->SetActive(false);
    });
    pickup->SetActive(false);
    sparkle->SetActive(true);  // still inactive in the hierarchy
    backend.RunFrames(3);
    j.clear();
    pickup->SetActive(true);
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("pickup:Activate", "sparkle:Activate", "sparkle:FirstFrame",
                               "pickup:Frame", "sparkle:Frame"));
}

TEST_F(EngineTest, ObjectWokenDuringTheFrameStartsWhenItsTurnComes) {
    SceneObject* before = nullptr;
    SceneObject* after = nullptr;
    SceneObject* byFrame = nullptr;
    LoadScene([&](Engine& e) {
        before = &e.CreateObject("before");
        before->AddComponent<Probe>(j);
        before->SetActive(false);
        e.CreateObject("waker").AddComponent<Waker>(before, true);
        e.CreateObject("waker2").AddComponent<Waker>(after, true);
        after = &e.CreateObject("after");
        after->AddComponent<Probe>(j);
        after->SetActive(false);
        e.CreateObject("frameWaker").AddComponent<Waker>(byFrame, false);
        byFrame = &e.CreateObject("byFrame");
        byFrame->AddComponent<Probe>(j);
        byFrame->SetActive(false);
    });
    // In the scene's first frame: "after" comes later in the list than its waker, so it starts
    // in the same look; "before" had its turn already and starts in the next frame, as does
    // the object woken by a per-frame step, which comes after the first-frame step.
    EXPECT_THAT(
        j, ElementsAre("before:Create", "after:Create", "byFrame:Create", "before:Activate",
                       "after:Activate", "after:FirstFrame", "after:Frame", "byFrame:Activate"));
    j.clear();
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("before:FirstFrame", "byFrame:FirstFrame", "before:Frame",
                               "after:Frame", "byFrame:Frame"));
}

class Sleeper : public engine::Component {
public:
    engine::Routine Sleep(float seconds, uint64_t& woke) {
        co_await engine::WaitSeconds{seconds};
        woke = GetEngine().time().FrameCount();
    }
};

// The timed step skips its look while no wait can be over; a wait begun anywhere in the frame,
// after that step too, still ends in its own frame.
TEST_F(EngineTest, WaitsBegunAnywhereInTheFrameEndOnTime) {
    Sleeper* sleeper = nullptr;
    LoadScene([&](Engine& e) { sleeper = &e.CreateObject("sleeper").AddComponent<Sleeper>(); });
    uint64_t longWake = 0;
    sleeper->StartRoutine(sleeper->Sleep(10.0f, longWake));
    backend.RunFrames(3);

    uint64_t fromTween = 0;
    uint64_t startFrame = 0;
    E().tweens().MoveX(sleeper->Object(), 1.0f, 0.0f).OnComplete([&] {
        startFrame = E().time().FrameCount();
        sleeper->StartRoutine(sleeper->Sleep(0.05f, fromTween));  // three frames
    });
    uint64_t betweenFrames = 0;
    backend.RunFrames(2);
    const uint64_t outsideFrame = E().time().FrameCount();
    sleeper->StartRoutine(sleeper->Sleep(0.1f, betweenFrames));  // six frames
    backend.RunFrames(10);
    EXPECT_EQ(fromTween - startFrame, 3u);
    EXPECT_EQ(betweenFrames - outsideFrame, 6u);
    EXPECT_EQ(longWake, 0u);
}

}  // namespace
