// Tweens: eases, loop shapes, timing at the fixed frame, callbacks, ordering and killing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>

#include "engine_fixture.h"

using engine::Ease;
using engine::Engine;
using engine::LoopType;
using engine::SceneObject;
using enginetest::EngineTest;
using enginetest::Journal;
using ::testing::ElementsAre;

namespace {

// One point on a curve: progress `t` from 0 to 1 and the eased progress expected there.
struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// OutQuad is 1 - (1 - t)², so 0.25 gives 1 - 0.5625 = 0.4375. The exponential eases use 2 to the
// power of 10 times the distance, so halfway they are 1/32 from one end.
TEST(Ease, CurvesHitTheirKnownValues) {
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},    {Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
        {Ease::InExpo, 0.5f, 1.0f / 32.0f},
    };
    for (const EaseCase& c : cases) {
        EXPECT_FLOAT_EQ(engine::Evaluate(c.ease, c.t), c.expected) << static_cast<int>(c.ease);
    }
    // Compared exactly, because a bare exponential formula misses the ends: 2 to the power -10 is
    // 1/1024, not 0. A tween needs exact ends to land on its target.
    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::OutExpo, Ease::InExpo}) {
        EXPECT_EQ(engine::Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::Evaluate(e, 1.0f), 1.0f);
    }
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

// Gives each test two objects in a running scene. The scene owns them; the pointers are only
// borrowed.
class TweenTest : public EngineTest {
protected:
    void SetUp() override {
        LoadScene([this](Engine& e) {
            ball = &e.CreateObject("ball");
            carrier = &e.CreateObject("carrier");
        });
    }
    uint64_t Frame() { return E().time().FrameCount(); }
    engine::Tweens& T() { return E().tweens(); }

    SceneObject* ball = nullptr;
    SceneObject* carrier = nullptr;
};

// A loop of 0.5 s is 30 frames, so the peak is at frame 30 and the end at frame 60. The checks at
// 59 and 60 pin the end to one frame, and `done` stays 0 until the completion callback sets it.
TEST_F(TweenTest, TwoLoopYoyoPeaksHalfwayAndEndsExactlyAtItsStart) {
    ball->SetWorldPosition({0.0f, 90.0f, 0.0f});
    uint64_t done = 0;
    int updates = 0;
    T().MoveY(*ball, 92.5f, 0.5f)
        .SetLoops(2, LoopType::Yoyo)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { done = Frame(); });
    uint64_t start = Frame();
    backend.RunFrames(30);
    EXPECT_NEAR(ball->WorldPosition().y, 92.5f, 1e-4f);
    backend.RunFrames(29);
    EXPECT_EQ(done, 0u);
    EXPECT_GT(ball->WorldPosition().y, 90.0f);
    backend.RunFrame();
    EXPECT_EQ(done - start, 60u);  // the first update is in the frame the tween was made
    EXPECT_EQ(ball->WorldPosition().y, 90.0f);  // exactly, not nearly
    EXPECT_EQ(updates, 60);
    backend.RunFrames(5);
    EXPECT_EQ(updates, 60);
}

TEST_F(TweenTest, RestartLoopsAndEasesShapeTheWay) {
    ball->SetWorldPosition({0.0f, 0.0f, 0.0f});
    // Linear, because the default OutQuad would already be at 0.75 halfway. Three loops of 30
    // frames put the middle of a loop at frames 15 and 45; the last loop stops at the target and
    // does not jump back.
    T().MoveX(*ball, 1.0f, 0.5f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart);
    backend.RunFrames(15);
    EXPECT_NEAR(ball->WorldPosition().x, 0.5f, 1e-5f);
    backend.RunFrames(30);  // halfway through the second of three loops
    EXPECT_NEAR(ball->WorldPosition().x, 0.5f, 1e-5f);
    backend.RunFrames(45);
    EXPECT_EQ(ball->WorldPosition().x, 1.0f);
    EXPECT_EQ(T().ActiveCount(), 0u);

    carrier->SetLocalScale({1, 1, 1});
    T().ScaleTo(*carrier, 0.0f, 0.25f).SetEase(Ease::OutExpo);
    backend.RunFrames(5);  // a third of the time, most of the way
    // OutExpo has covered about 0.9 of the way at a third of the time, leaving a scale near 0.1,
    // well under the bound of 0.4.
    EXPECT_LT(carrier->LocalScale().x, 1.0f - engine::Evaluate(Ease::Linear, 0.6f));
    backend.RunFrames(10);
    EXPECT_EQ(carrier->LocalScale().x, 0.0f);
}

// One bounce as the run makes it: a hop up and down over s twice, and a forward move over
// 2 s, both made in the forward move's completion; the rhythm drifts every bounce.
class Bouncer {
public:
    // Keeps references only, and the tween callbacks capture `this`, so the bouncer and all it
    // refers to have to outlive the last tween.
    Bouncer(engine::Tweens& tweens, SceneObject& ball, SceneObject& carrier, Journal& j,
            const engine::Time& time)
        : tweens_(tweens), ball_(ball), carrier_(carrier), j_(j), time_(time) {}

    // Each forward move's completion calls this again, so one call from outside sets off the whole
    // chain. The 41st call returns before making tweens, which ends it after 40 bounces.
    void Bounce() {
        if (++bounces_ > 40) return;
        s_ -= 0.003f;
        z_ += 5.0f;
        // The hop is made before the forward move because completions within a frame run in
        // creation order. Its two loops of s_ last as long as the single forward move of 2 s_, and
        // rounding must not split them across frames.
        tweens_.MoveY(ball_, 92.5f, s_).SetLoops(2, LoopType::Yoyo).OnComplete([this] {
            j_.push_back("hop " + std::to_string(time_.FrameCount()));
        });
        tweens_.MoveZ(carrier_, z_, 2.0f * s_).SetEase(Ease::Linear).OnComplete([this] {
            j_.push_back("forward " + std::to_string(time_.FrameCount()));
            Bounce();
        });
    }

private:
    engine::Tweens& tweens_;
    SceneObject& ball_;
    SceneObject& carrier_;
    Journal& j_;
    const engine::Time& time_;
    float s_ = 0.36f;
    float z_ = 0.0f;
    int bounces_ = 0;
};

// The bounces add up to about 24 s, some 1430 frames before each is rounded up to whole frames, so
// 2000 is enough. Two entries for each of 40 bounces make 80, and 40 steps of 5 make the final
// 200.
TEST_F(TweenTest, HopAndForwardMoveOfEveryBounceCompleteTogetherHopFirst) {
    Bouncer bouncer(T(), *ball, *carrier, j, E().time());
    bouncer.Bounce();
    backend.RunFrames(2000);
    ASSERT_EQ(j.size(), 80u);
    for (size_t i = 0; i < j.size(); i += 2) {
        // Cuts off "hop " and keeps the frame number, which the forward entry beside it must
        // repeat.
        std::string frame = j[i].substr(4);
        EXPECT_EQ(j[i], "hop " + frame);
        EXPECT_EQ(j[i + 1], "forward " + frame) << "bounce " << i / 2;
    }
    EXPECT_EQ(carrier->WorldPosition().z, 200.0f);
}

TEST_F(TweenTest, StartValueIsReadAtTheFirstUpdate) {
    ball->SetWorldPosition({0.0f, 0.0f, 0.0f});
    T().MoveX(*ball, 10.0f, 1.0f).SetEase(Ease::Linear);
    ball->SetWorldPosition({4.0f, 0.0f, 0.0f});  // moved after the tween was made
    backend.RunFrames(30);
    // Halfway from 4 to 10 is 7. A start value taken when the tween was made would give 5.
    EXPECT_NEAR(ball->WorldPosition().x, 7.0f, 1e-4f);
}

TEST_F(TweenTest, TweenMadeInACallbackStartsNextFrame) {
    uint64_t firstDone = 0;
    uint64_t secondFirstUpdate = 0;
    // A duration of zero still completes through an update, so the callback runs inside the tween
    // step and its new tween has to wait a frame.
    T().MoveX(*ball, 1.0f, 0.0f).OnComplete([&] {
        firstDone = Frame();
        T().MoveX(*carrier, 1.0f, 1.0f).OnUpdate([&] {
            if (secondFirstUpdate == 0) secondFirstUpdate = Frame();
        });
    });
    backend.RunFrames(3);
    EXPECT_EQ(secondFirstUpdate, firstDone + 1);
}

// All three last 30 frames, one of them as two loops of 15. The two on the ball both drive its
// height, and neither cancels the other.
TEST_F(TweenTest, CompletionsOfOneFrameRunInCreationOrder) {
    T().MoveX(*carrier, 1.0f, 0.5f).OnComplete([&] { j.push_back("carrier"); });
    T().MoveY(*ball, 1.0f, 0.25f).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        j.push_back("ball");
    });
    T().MoveLocalY(*ball, 3.0f, 0.5f).OnComplete([&] { j.push_back("local"); });
    backend.RunFrames(30);
    EXPECT_THAT(j, ElementsAre("carrier", "ball", "local"));
}

TEST_F(TweenTest, KilledTweensNeverComplete) {
    ball->SetWorldPosition({0, 0, 0});
    T().MoveX(*ball, 1.0f, 1.0f).OnComplete([&] { j.push_back("ball"); });
    T().MoveX(*carrier, 1.0f, 1.0f).OnComplete([&] { j.push_back("carrier"); });
    backend.RunFrames(30);
    // Kill returns how many tweens it ended. The ball stays where the last update left it, with no
    // jump to the target.
    EXPECT_EQ(T().Kill(*ball), 1);
    float stoppedAt = ball->WorldPosition().x;
    backend.RunFrames(60);
    EXPECT_THAT(j, ElementsAre("carrier"));
    EXPECT_EQ(ball->WorldPosition().x, stoppedAt);

    j.clear();
    T().MoveX(*ball, 5.0f, 1.0f).OnComplete([&] { j.push_back("ball"); });
    T().MoveX(*carrier, 5.0f, 1.0f).OnComplete([&] {
        j.push_back("carrier");
        // The ball's tween was made earlier and ends in this same frame, so its callback has
        // already run. The two-second tween would end at frame 120 and is still active here, so
        // "late" must not appear.
        T().KillAll();  // from inside a callback, as the end of a run does
    });
    T().MoveY(*ball, 5.0f, 2.0f).OnComplete([&] { j.push_back("late"); });
    backend.RunFrames(200);
    EXPECT_THAT(j, ElementsAre("ball", "carrier"));
    EXPECT_EQ(T().ActiveCount(), 0u);
}

// Ninety frames outlast the 60 the tween would need, so an empty journal means it was dropped, not
// merely unfinished.
TEST_F(TweenTest, DestroyedTargetTakesItsTweensAlong) {
    T().MoveX(*ball, 1.0f, 1.0f).OnComplete([&] { j.push_back("ball"); });
    ball->Destroy();
    backend.RunFrames(90);
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(T().ActiveCount(), 0u);
}

// The two runs of 30 frames add up to the full second; the 100 frozen frames between them must not
// count.
TEST_F(TweenTest, TimeScaleZeroFreezesTweens) {
    ball->SetWorldPosition({0, 0, 0});
    T().MoveX(*ball, 1.0f, 1.0f).SetEase(Ease::Linear);
    backend.RunFrames(30);
    E().time().SetTimeScale(0.0f);
    float frozen = ball->WorldPosition().x;
    backend.RunFrames(100);
    EXPECT_EQ(ball->WorldPosition().x, frozen);
    E().time().SetTimeScale(1.0f);
    backend.RunFrames(30);
    EXPECT_EQ(ball->WorldPosition().x, 1.0f);
}

// The carrier has no parent, so its local height is its world height: it sinks from 90 to 80 while
// the ball rises to 92.5. The ball therefore ends 12.5 above its parent, and its x must stay at 10
// throughout.
TEST_F(TweenTest, WorldAxisTweensWorkUnderAMovedParent) {
    carrier->SetWorldPosition({10.0f, 90.0f, 0.0f});
    ball->SetParent(carrier);
    ball->SetLocalPosition({0.0f, 0.0f, 0.0f});
    T().MoveLocalY(*carrier, 80.0f, 0.5f);
    T().MoveY(*ball, 92.5f, 0.5f);
    backend.RunFrames(30);
    EXPECT_FLOAT_EQ(carrier->LocalPosition().y, 80.0f);
    // The ball's world tween places it against wherever its parent is at that moment.
    EXPECT_NEAR(ball->WorldPosition().y, 92.5f, 1e-4f);
    EXPECT_NEAR(ball->WorldPosition().x, 10.0f, 1e-5f);
}

}  // namespace
