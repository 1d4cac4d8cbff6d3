// The frame's step order and the component hooks' order and timing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/physics.h"

using engine::Engine;
using engine::SceneObject;
using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;

namespace {

// On its first per-frame step it sets up one thing for every later step of the frame, each
// writing to the journal when it runs.
class StepProber : public engine::Component {
public:
    StepProber(Journal& journal, SceneObject& mover, SceneObject& victim)
        : journal_(journal), mover_(mover), victim_(victim) {}

    void OnFrame() override {
        journal_.push_back("frame");
        if (armed_) return;
        armed_ = true;
        StartRoutine(AfterNextFrame());
        StartRoutine(AtEndOfFrame());
        auto& e = GetEngine();
        e.tweens().MoveX(Object(), 1.0f, 10.0f).OnUpdate([this] { journal_.push_back("tween"); });
        e.PostCallback([this] { journal_.push_back("callback"); });
        mover_.SetWorldPosition({0, 0, 0});  // into the trigger
        victim_.Destroy();
    }

    engine::Routine AfterNextFrame() {
        co_await engine::NextFrame{};
        journal_.push_back("routine");
    }
    engine::Routine AtEndOfFrame() {
        co_await engine::EndOfFrame{};
        journal_.push_back("endOfFrame");
    }

private:
    Journal& journal_;
    SceneObject& mover_;
    SceneObject& victim_;
    bool armed_ = false;
};

class TriggerNote : public engine::Component {
public:
    explicit TriggerNote(Journal& journal) : journal_(journal) {}
    void OnTriggerEnter(SceneObject&) override { journal_.push_back("trigger"); }
    void OnDestroy() override { journal_.push_back("destroy:" + Object().Name()); }

private:
    Journal& journal_;
};

TEST_F(EngineTest, StepsRunInFrameOrder) {
    LoadScene([&](Engine& e) {
        auto& trigger = e.CreateObject("trigger");
        trigger.AddComponent<engine::BoxCollider>().SetTrigger(true);
        trigger.AddComponent<TriggerNote>(j);
        auto& mover = e.CreateObject("mover");
        mover.SetWorldPosition({100, 0, 0});
        auto& ball = mover.AddComponent<engine::SphereCollider>();
        ball.SetMoving(true);
        auto& victim = e.CreateObject("victim");
        victim.AddComponent<TriggerNote>(j);
        e.CreateObject("prober").AddComponent<StepProber>(j, mover, victim);
    });
    // The tween made in the per-frame step is updated in the same frame; the routine waiting
    // for the next frame resumes before the next frame's tweens.
    EXPECT_THAT(
        j, ElementsAre("frame", "tween", "trigger", "callback", "endOfFrame", "destroy:victim"));
    j.clear();
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("frame", "routine", "tween"));
}

TEST_F(EngineTest, HooksOfABuiltSceneRunInCreationOrder) {
    LoadScene([&](Engine& e) {
        e.CreateObject("a").AddComponent<Probe>(j);
        auto& b = e.CreateObject("b");
        b.AddComponent<Probe>(j);
        b.SetActive(false);
        e.CreateObject("c").AddComponent<Probe>(j);
    });
    // Every OnCreate first, inactive objects included; OnActivate only for active ones.
    EXPECT_THAT(j, ElementsAre("a:Create", "b:Create", "c:Create", "a:Activate", "c:Activate",
                               "a:FirstFrame", "c:FirstFrame", "a:Frame", "c:Frame"));
    j.clear();
    E().FindObject("b")->SetActive(true);
    EXPECT_THAT(j, ElementsAre("b:Activate"));
    j.clear();
    backend.RunFrame();
    // The first frame in which b is active starts it, still in creation order among frames.
    EXPECT_THAT(j, ElementsAre("b:FirstFrame", "a:Frame", "b:Frame", "c:Frame"));
}

// Instantiates a prefab during its per-frame step, as a tile spawner would.
class Spawner : public engine::Component {
public:
    explicit Spawner(Journal& journal) : journal_(journal) {}
    void OnFrame() override {
        if (done_) return;
        done_ = true;
        engine::Prefab prefab{
            "spawned", [this](SceneObject& root) { root.AddComponent<Probe>(journal_); }, {}, {}};
        GetEngine().Instantiate(prefab);
        journal_.push_back("spawner:Spawned");
    }

private:
    Journal& journal_;
    bool done_ = false;
};

TEST_F(EngineTest, ObjectMadeDuringFrameStartsInTheNextFrame) {
    LoadScene([&](Engine& e) {
        e.CreateObject("spawner").AddComponent<Spawner>(j);
        e.CreateObject("later").AddComponent<Probe>(j);
    });
    EXPECT_THAT(j,
                ElementsAre("later:Create", "later:Activate", "later:FirstFrame", "spawned:Create",
                            "spawned:Activate", "spawner:Spawned", "later:Frame"));
    j.clear();
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("spawned:FirstFrame", "later:Frame", "spawned:Frame"));
}

TEST_F(EngineTest, ActivationFollowsTheHierarchy) {
    SceneObject* parent = nullptr;
    SceneObject* hidden = nullptr;
    LoadScene([&](Engine& e) {
        parent = &e.CreateObject("parent");
        parent->AddComponent<Probe>(j);
        parent->CreateChild("child").AddComponent<Probe>(j);
        hidden = &parent->CreateChild("hidden");
        hidden->AddComponent<Probe>(j);
        hidden->SetActive(false);
    });
    j.clear();
    parent->SetActive(false);
    EXPECT_THAT(j, ElementsAre("parent:Deactivate", "child:Deactivate"));
    EXPECT_FALSE(parent->Child(0)->ActiveInHierarchy());
    EXPECT_TRUE(parent->Child(0)->ActiveSelf());
    j.clear();
    parent->SetActive(true);
    // A child switched off itself stays off when its parent comes back.
    EXPECT_THAT(j, ElementsAre("parent:Activate", "child:Activate"));
    EXPECT_FALSE(hidden->ActiveInHierarchy());
    j.clear();
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("parent:Frame", "child:Frame"));
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrame) {
    SceneObject* doomed = nullptr;
    LoadScene([&](Engine& e) {
        doomed = &e.CreateObject("doomed");
        doomed->AddComponent<Probe>(j);
        doomed->CreateChild("kid").AddComponent<Probe>(j);
    });
    j.clear();
    const engine::ObjectHandle handle = doomed->Handle();
    doomed->Destroy();
    EXPECT_TRUE(E().IsAlive(handle));
    backend.RunFrame();
    // It still takes its per-frame step in the frame it was destroyed, then leaves.
    EXPECT_THAT(j, ElementsAre("doomed:Frame", "kid:Frame", "doomed:Deactivate", "kid:Deactivate",
                               "doomed:Destroy", "kid:Destroy"));
    EXPECT_FALSE(E().IsAlive(handle));
    EXPECT_EQ(E().FindObject("kid"), nullptr);
}

TEST_F(EngineTest, FrameStepRunsAtTimeScaleZero) {
    LoadScene([&](Engine& e) { e.CreateObject("a").AddComponent<Probe>(j); });
    E().time().SetTimeScale(0.0f);
    j.clear();
    backend.RunFrames(3);
    EXPECT_THAT(j, ElementsAre("a:Frame", "a:Frame", "a:Frame"));
}

}  // namespace

namespace {

// Writes to the journal when a frame is about to be drawn.
class DrawNote : public engine::Component {
public:
    explicit DrawNote(Journal& journal) : journal_(journal) {}
    void OnBeforeDraw() override { journal_.push_back("draw:" + Object().Name()); }

private:
    Journal& journal_;
};

}  // namespace

// Drawing-only work runs when a frame is drawn, never in the frames nobody draws: in creation
// order, for started components of active objects.
TEST_F(EngineTest, DrawingStepRunsOnlyWhenAFrameIsDrawn) {
    SceneObject* hidden = nullptr;
    LoadScene([&](Engine& e) {
        e.CreateObject("first").AddComponent<DrawNote>(j);
        hidden = &e.CreateObject("hidden");
        hidden->AddComponent<DrawNote>(j);
        hidden->SetActive(false);
        e.CreateObject("second").AddComponent<DrawNote>(j);
    });
    j.clear();
    backend.RunFrames(3);
    EXPECT_TRUE(j.empty());
    E().PrepareDraw();
    EXPECT_THAT(j, ElementsAre("draw:first", "draw:second"));
    j.clear();
    hidden->SetActive(true);
    E().CreateObject("late").AddComponent<DrawNote>(j);
    E().PrepareDraw();  // neither has had its first frame yet
    EXPECT_THAT(j, ElementsAre("draw:first", "draw:second"));
    j.clear();
    backend.RunFrame();
    E().PrepareDraw();
    EXPECT_THAT(j, ElementsAre("draw:first", "draw:hidden", "draw:second", "draw:late"));
}
