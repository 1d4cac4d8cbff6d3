// Scene objects: lookups, children, transforms through parents, and prefabs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

using engine::Engine;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;

namespace {

// Compares each axis by absolute difference, since turning by 90 degrees in floats can leave tiny
// remainders where the exact result is 0 or 1.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Carries nothing: the lookups match on the type alone, and OtherMarker is there as a type they
// must not confuse with it.
class Marker : public engine::Component {};
class OtherMarker : public engine::Component {};

TEST_F(EngineTest, FindsByTypeAndTagInCreationOrder) {
    LoadScene([](Engine& e) {
        // First in creation order but inactive, so "t1" is found below only because the plain
        // lookups skip inactive objects.
        auto& hidden = e.CreateObject("hidden");
        hidden.AddComponent<Marker>();
        hidden.SetTag("Tile");
        hidden.SetActive(false);
        for (const char* name : {"t1", "t2", "t3"}) {
            auto& o = e.CreateObject(name);
            o.SetTag("Tile");
            o.AddComponent<Marker>();
        }
        e.CreateObject("untagged").AddComponent<OtherMarker>();
    });
    EXPECT_EQ(E().FindObjectOfType<Marker>()->Object().Name(), "t1");
    // Passing true lets inactive objects count, and then the oldest one wins.
    EXPECT_EQ(E().FindObjectOfType<Marker>(true)->Object().Name(), "hidden");
    EXPECT_EQ(E().FindObjectOfType<OtherMarker>()->Object().Name(), "untagged");
    std::vector<std::string> names;
    for (SceneObject* o : E().FindObjectsWithTag("Tile")) names.push_back(o->Name());
    EXPECT_THAT(names, ElementsAre("t1", "t2", "t3"));
    EXPECT_TRUE(E().FindObjectsWithTag("Nothing").empty());
}

TEST_F(EngineTest, ChildrenKeepTheirOrder) {
    SceneObject* root = nullptr;
    LoadScene([&](Engine& e) {
        root = &e.CreateObject("tile");
        for (const char* name : {"collider", "cube", "diamond", "effect", "key"}) {
            root->CreateChild(name);
        }
    });
    EXPECT_EQ(root->ChildCount(), 5u);
    EXPECT_EQ(root->Child(2)->Name(), "diamond");
    EXPECT_EQ(root->Child(4)->Name(), "key");
    EXPECT_EQ(root->Child(2)->Parent(), root);
    // Five children have indices 0 to 4; one past the end gives null and a log line.
    EXPECT_EQ(root->Child(5), nullptr);
    EXPECT_EQ(log.Count("has no child 5"), 1u);
    // A cycle would make the tree a loop; it is refused.
    root->SetParent(root->Child(0));
    EXPECT_EQ(root->Parent(), nullptr);
}

TEST_F(EngineTest, WorldPositionAndDirectionGoThroughEveryParent) {
    SceneObject* child = nullptr;
    LoadScene([&](Engine& e) {
        auto& parent = e.CreateObject("parent");
        parent.SetLocalPosition({10, 0, 0});
        parent.SetLocalRotation(Quat::Euler(0, 90, 0));  // local +z faces world +x
        parent.SetLocalScale({2, 2, 2});
        auto& middle = parent.CreateChild("middle");
        middle.SetLocalPosition({0, 1, 0});
        child = &middle.CreateChild("child");
        child->SetLocalPosition({0, 0, 1});
    });
    // Worked from the inside out: (0, 0, 1) plus the middle's offset is (0, 1, 1), doubled by the
    // parent's scale to (0, 2, 2), turned to (2, 2, 0), then moved by 10 along x to (12, 2, 0).
    ExpectNear(child->WorldPosition(), {12, 2, 0});
    // A direction is turned but neither moved nor scaled, so its length stays 1 although the
    // parent doubles sizes.
    ExpectNear(child->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(child->TransformDirection({0, -1, 0}), {0, -1, 0});
    ExpectNear(child->LossyScale(), {2, 2, 2});

    child->SetWorldPosition({10, 2, 4});
    ExpectNear(child->WorldPosition(), {10, 2, 4});
    // The same steps undone: (10, 2, 4) less the parent's position is (0, 2, 4), turned back to
    // (-4, 2, 0), halved to (-2, 1, 0), and less the middle's offset (-2, 0, 0).
    ExpectNear(child->LocalPosition(), {-2, 0, 0});
    ExpectNear(child->InverseTransformPoint(child->TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(EngineTest, PrefabsBuildAFreshTreeWhereAsked) {
    engine::Prefab tile{"tile",
                        [&](SceneObject& root) {
                            root.SetTag("Tile");
                            root.AddComponent<Probe>(j);
                            root.CreateChild("gem").AddComponent<Probe>(j);
                        },
                        {0, 88.95f, 0},
                        {}};
    LoadScene([](Engine&) {});
    // Without a pose the prefab's own position is used; a pose passed in replaces it, as `b`
    // shows.
    SceneObject& a = E().Instantiate(tile);
    SceneObject& b = E().Instantiate(tile, {1, 2, 3}, Quat::Euler(90, 0, 0));
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.Child(0), b.Child(0));
    ExpectNear(a.WorldPosition(), {0, 88.95f, 0});
    ExpectNear(b.WorldPosition(), {1, 2, 3});
    // A quarter turn about x points local +z straight down.
    ExpectNear(b.TransformDirection({0, 0, 1}), {0, -1, 0});
    EXPECT_EQ(a.Tag(), "Tile");
    // The whole tree is made before any hook runs; every OnCreate comes before OnActivate.
    EXPECT_THAT(j, ElementsAre("tile:Create", "gem:Create", "tile:Activate", "gem:Activate",
                               "tile:Create", "gem:Create", "tile:Activate", "gem:Activate"));
}

// Makes a prefab while its own prefab's hooks run, as a road segment that lays its tiles does.
class Spawner : public engine::Component {
public:
    // Both are kept by reference and used only in OnCreate, so they must live until that hook has
    // run.
    Spawner(Journal& journal, const engine::Prefab& prefab) : journal_(journal), prefab_(prefab) {}
    void OnCreate() override {
        journal_.push_back(Object().Name() + ":Spawn");
        // Builds the inner tree and runs its create and activate hooks before returning, while the
        // outer tree's own hooks are still part way through.
        GetEngine().Instantiate(prefab_);
    }

private:
    Journal& journal_;
    const engine::Prefab& prefab_;
};

// Destroys another object as it goes.
class Taker : public engine::Component {
public:
    // Holds a plain reference, so `other` must still exist when this component's OnDestroy runs.
    explicit Taker(SceneObject& other) : other_(other) {}
    void OnDestroy() override { GetEngine().Destroy(&other_); }

private:
    SceneObject& other_;
};

TEST_F(EngineTest, APrefabMadeInAnotherOnesHooksLeavesTheirBatchWhole) {
    LoadScene([](Engine&) {});
    engine::Prefab inner;
    inner.name = "inner";
    inner.build = [this](SceneObject& root) { root.AddComponent<Probe>(j); };
    engine::Prefab outer;
    outer.name = "outer";
    outer.build = [&](SceneObject& root) {
        // Added before the Probe, so its OnCreate runs first and the inner prefab's hooks fall
        // between "outer:Spawn" and "outer:Create".
        root.AddComponent<Spawner>(j, inner);
        root.AddComponent<Probe>(j);
    };
    E().Instantiate(outer);
    EXPECT_THAT(j, ElementsAre("outer:Spawn", "inner:Create", "inner:Activate", "outer:Create",
                               "outer:Activate"));
}

TEST_F(EngineTest, AnObjectDestroyedInADestroyGoesInTheSameFrame) {
    SceneObject* first = nullptr;
    SceneObject* second = nullptr;
    LoadScene([&](Engine& e) {
        second = &e.CreateObject("second");
        second->AddComponent<Probe>(j);
        first = &e.CreateObject("first");
        first->AddComponent<Taker>(*second);
    });
    j.clear();
    // Taken now because the pointers are no use once the frame has removed both objects.
    const engine::ObjectHandle firstHandle = first->Handle();
    const engine::ObjectHandle secondHandle = second->Handle();
    // The removal waits for the end of the frame, so `second` still gets its OnFrame; then the
    // Taker's OnDestroy asks for `second` to go, and it must not be left for another frame.
    E().Destroy(first);
    backend.RunFrame();
    EXPECT_FALSE(E().IsAlive(firstHandle));
    EXPECT_FALSE(E().IsAlive(secondHandle));
    EXPECT_THAT(j, ElementsAre("second:Frame", "second:Deactivate", "second:Destroy"));
}

TEST_F(EngineTest, AnObjectMadeAfterOthersWereDestroyedHoldsOnlyItsOwnComponents) {
    std::vector<engine::ObjectHandle> gone;
    LoadScene([&](Engine& e) {
        for (const char* name : {"a", "b", "c"}) {
            SceneObject& o = e.CreateObject(name);
            // Three on each of three objects: nine old components, none of which may turn up in an
            // object made later.
            for (int i = 0; i < 3; ++i) o.AddComponent<Marker>();
            gone.push_back(o.Handle());
        }
    });
    for (engine::ObjectHandle o : gone) E().Destroy(o);
    backend.RunFrame();
    SceneObject& fresh = E().CreateObject("fresh");
    fresh.AddComponent<OtherMarker>();
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(fresh.Components().size(), 1u);
    EXPECT_NE(dynamic_cast<OtherMarker*>(fresh.Components()[0].get()), nullptr);
    EXPECT_TRUE(E().CreateObject("bare").Components().empty());
    // Handles to the destroyed objects must stay dead even though new objects have been made
    // since.
    for (engine::ObjectHandle o : gone) EXPECT_FALSE(E().IsAlive(o));
    EXPECT_TRUE(E().IsAlive(fresh.Handle()));
    EXPECT_EQ(E().FindObjectOfType<Marker>(true), nullptr);
}

}  // namespace
