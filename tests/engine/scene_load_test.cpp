// Scene loading by build index: the replacement one frame later, and objects kept across it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

using engine::Engine;
using engine::SceneObject;
using enginetest::EngineTest;
using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;

namespace {

// Asks for another scene on its first frame, then starts a routine and a tween in that same frame,
// so the journal shows whether the old scene's work outlives the load.
class Loader : public engine::Component {
public:
    Loader(Journal& j, int target) : j_(j), target_(target) {}
    void OnFrame() override {
        // The flag keeps a later frame from asking again or starting a second routine and tween.
        if (asked_) return;
        asked_ = true;
        GetEngine().LoadSceneAsync(target_);
        j_.push_back("asked");
        StartRoutine(Tick());
        // The callback holds a bare `this`, so the tween has to end no later than this component
        // does.
        GetEngine().tweens().MoveX(Object(), 5.0f, 10.0f).OnUpdate([this] {
            j_.push_back("tween");
        });
    }
    engine::Routine Tick() {
        for (;;) {
            // The push stands before the wait, so the first entry is made at once, inside
            // StartRoutine.
            j_.push_back("routine");
            co_await engine::NextFrame{};
        }
    }

private:
    Journal& j_;
    int target_;
    bool asked_ = false;
};

class SceneLoadTest : public EngineTest {
protected:
    // LoadSceneAsync only queues: the index stays -1 until a frame runs. That frame builds scene 0
    // and also runs its first OnFrame calls, so a test starts with a filled journal and scene 2
    // already asked for.
    void SetUp() override {
        E().RegisterScene(0, [this](Engine& e) {
            e.CreateObject("home").AddComponent<Probe>(j);
            // Made after home, so "home:Frame" is journalled before "asked".
            e.CreateObject("loader").AddComponent<Loader>(j, 2);
        });
        E().RegisterScene(2, [this](Engine& e) { e.CreateObject("level").AddComponent<Probe>(j); });
        E().AddBeforeSceneLoad([this] { j.push_back("before load"); });
        E().LoadSceneAsync(0);
        EXPECT_EQ(E().ActiveSceneIndex(), -1);
        backend.RunFrame();
        EXPECT_EQ(E().ActiveSceneIndex(), 0);
    }
};

TEST_F(SceneLoadTest, ReplacementHappensAtTheStartOfTheNextFrame) {
    // The frame that asked runs on in the old scene.
    EXPECT_THAT(j, ElementsAre("before load", "home:Create", "home:Activate", "home:FirstFrame",
                               "home:Frame", "asked", "routine", "tween"));
    EXPECT_EQ(E().PendingSceneIndex(), 2);
    j.clear();
    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 2);
    // The old scene's routine and tween ended with it: no "routine", no "tween".
    EXPECT_THAT(j, ElementsAre("before load", "home:Deactivate", "home:Destroy", "level:Create",
                               "level:Activate", "level:FirstFrame", "level:Frame"));
    EXPECT_EQ(E().FindObject("home"), nullptr);
    EXPECT_EQ(E().tweens().ActiveCount(), 0u);
    EXPECT_EQ(E().routines().Count(), 0u);
}

class Music : public engine::Component {
public:
    void OnFirstFrame() override { StartRoutine(Count()); }
    // Waits before counting, so the frame that starts the routine adds nothing.
    engine::Routine Count() {
        for (;;) {
            co_await engine::NextFrame{};
            ++frames;
        }
    }
    int frames = 0;
};

TEST_F(EngineTest, KeptObjectsSurviveLoadsWithTheirRoutines) {
    Music* music = nullptr;
    E().RegisterScene(0, [&](Engine& e) {
        // Scene 0 is built twice here; without this check the second build would make another
        // player and point `music` at it.
        if (!music) {
            auto& player = e.CreateObject("music");
            music = &player.CreateChild("source").AddComponent<Music>();
            player.Child(0)->KeepAcrossLoads();  // keeps the whole root
        }
        e.CreateObject("home");
    });
    E().RegisterScene(1, [](Engine& e) { e.CreateObject("level"); });
    E().LoadSceneAsync(0);
    backend.RunFrames(3);
    E().LoadSceneAsync(1);
    backend.RunFrames(3);
    E().LoadSceneAsync(0);
    backend.RunFrames(3);
    EXPECT_NE(E().FindObject("music"), nullptr);
    EXPECT_EQ(E().FindObject("level"), nullptr);
    EXPECT_NE(E().FindObject("home"), nullptr);
    // Nine frames run in all: the first starts the routine and the other eight add one each.
    EXPECT_EQ(music->frames, 8);  // one routine, never interrupted by the loads
}

TEST_F(EngineTest, ReloadingTheSameSceneBuildsItAfresh) {
    int builds = 0;
    E().RegisterScene(3, [&](Engine& e) {
        ++builds;
        e.CreateObject("level");
    });
    E().LoadSceneAsync(3);
    backend.RunFrame();
    // A handle can still be asked about after its object is gone; the pointer from FindObject
    // could not be used then.
    const engine::ObjectHandle first = E().FindObject("level")->Handle();
    E().LoadSceneAsync(3);
    backend.RunFrame();
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(E().IsAlive(first));
    EXPECT_EQ(E().Objects().size(), 1u);
}

}  // namespace
