// Handles to scene objects: a destroyed object's memory goes to the next object made, and what
// held the dead one by handle must never take the newcomer for it.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/recycled_memory.h"
#include "platform/ui.h"

using engine::Engine;
using engine::ObjectHandle;
using engine::SceneObject;
using enginetest::EngineTest;

namespace {

// Whether this build hands a freed block out again at once (the sanitizers' builds never do,
// so that a read through a stale pointer is caught).
bool MemoryIsTakenAgain() {
    constexpr size_t kSize = sizeof(SceneObject);
    void* first = engine::TakeRecycled(kSize);
    engine::GiveBack(first, kSize);
    void* second = engine::TakeRecycled(kSize);
    engine::GiveBack(second, kSize);
    return first == second;
}

// Counts the frames its routine resumes in.
class Ticker : public engine::Component {
public:
    explicit Ticker(int& ticks) : ticks_(ticks) {}
    void OnFirstFrame() override { StartRoutine(Tick()); }

private:
    engine::Routine Tick() {
        while (true) {
            co_await engine::NextFrame{};
            ++ticks_;
        }
    }
    int& ticks_;
};

TEST_F(EngineTest, AStaleHandleReadsAsGoneWhenANewObjectTookItsMemory) {
    int oldTicks = 0;
    SceneObject* old = nullptr;
    LoadScene([&](Engine& e) {
        old = &e.CreateObject("old");
        old->AddComponent<Ticker>(oldTicks);
    });
    E().tweens().MoveX(*old, 5.0f, 10.0f);
    backend.RunFrames(2);
    const ObjectHandle stale = old->Handle();
    const void* oldMemory = old;
    old->Destroy();
    backend.RunFrame();
    const int ticksAtDeath = oldTicks;

    SceneObject& fresh = E().CreateObject("fresh");
    EXPECT_EQ(&fresh == oldMemory, MemoryIsTakenAgain());
    EXPECT_FALSE(E().IsAlive(stale));
    EXPECT_EQ(E().Resolve(stale), nullptr);
    EXPECT_EQ(E().Resolve(fresh.Handle()), &fresh);
    EXPECT_NE(fresh.Handle(), stale);
    EXPECT_TRUE(ObjectHandle().Empty());
    EXPECT_EQ(E().Resolve(ObjectHandle()), nullptr);

    // Destroying through the stale handle leaves the newcomer be, with the usual line.
    log.Clear();
    E().Destroy(stale);
    EXPECT_EQ(log.Count("Destroy: the object is already gone"), 1u);
    EXPECT_EQ(log.Lines().size(), 1u);
    backend.RunFrames(3);
    EXPECT_TRUE(E().IsAlive(fresh.Handle()));
    EXPECT_EQ(E().FindObject("fresh"), &fresh);

    // The dead one's tween and routine ended with it; none carries over to the newcomer.
    EXPECT_EQ(E().tweens().ActiveCount(fresh), 0u);
    EXPECT_FLOAT_EQ(fresh.WorldPosition().x, 0.0f);
    EXPECT_EQ(oldTicks, ticksAtDeath);
}

TEST_F(EngineTest, WhatOutlivesAnObjectBeingDestroyedIsRefused) {
    SceneObject* doomed = nullptr;
    SceneObject* other = nullptr;
    class Orphaner : public engine::Component {
    public:
        SceneObject* other = nullptr;
        void OnDestroy() override {
            // A child made under an object on its way out, or one moved there, would be left
            // under freed memory: both are refused and stay roots.
            GetEngine().CreateObject("late child", &Object());
            other->SetParent(&Object());
        }
    };
    LoadScene([&](Engine& e) {
        doomed = &e.CreateObject("doomed");
        other = &e.CreateObject("other");
        doomed->AddComponent<Orphaner>().other = other;
    });
    doomed->Destroy();
    log.Clear();
    E().tweens().MoveX(*doomed, 1.0f, 1.0f);
    EXPECT_EQ(log.Count("target is destroyed"), 1u);
    backend.RunFrame();
    EXPECT_EQ(log.Count("is gone; made a root object"), 1u);
    EXPECT_EQ(log.Count("SetParent: refused"), 1u);
    SceneObject* late = E().FindObject("late child");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Parent(), nullptr);
    EXPECT_EQ(other->Parent(), nullptr);
    backend.RunFrames(2);
    EXPECT_EQ(E().FindObject("late child"), late);
}

// A pop-in element made where a destroyed one was pops in from its own start.
TEST_F(EngineTest, APopInInTheMemoryOfAGoneOneStartsAfresh) {
    SceneObject* canvas = nullptr;
    auto popIn = [&](const char* name) -> SceneObject& {
        SceneObject& o = canvas->CreateChild(name);
        o.AddComponent<engine::UiRect>().popIn = true;
        return o;
    };
    LoadScene([&](Engine& e) {
        canvas = &e.CreateObject("canvas");
        canvas->AddComponent<engine::UiCanvas>();
    });
    SceneObject& first = popIn("first");
    backend.RunFrames(60);
    EXPECT_GT(E().ui().PopInAge(first), 0.9);
    first.Destroy();
    backend.RunFrame();
    SceneObject& second = popIn("second");
    backend.RunFrame();
    EXPECT_LT(E().ui().PopInAge(second), 0.1);
}

}  // namespace
