// Timed routines: wait timing at the fixed frame, order, stopping, and ownership.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

using engine::Engine;
using engine::Routine;
using engine::RoutineHandle;
using engine::SceneObject;
using enginetest::EngineTest;
using enginetest::Journal;
using ::testing::ElementsAre;

namespace {

class Waiter : public engine::Component {
public:
    Routine WaitThenMark(float seconds) {
        started = GetEngine().time().FrameCount();
        co_await engine::WaitSeconds{seconds};
        resumed = GetEngine().time().FrameCount();
    }
    Routine Note(Journal& j, std::string name, float seconds) {
        co_await engine::WaitSeconds{seconds};
        j.push_back(name);
    }
    Routine Ticker(int& ticks) {
        for (;;) {
            co_await engine::NextFrame{};
            ++ticks;
        }
    }
    Routine StopsItself(Journal& j) {
        co_await engine::NextFrame{};  // by now `self` holds this routine's handle
        j.push_back("before");
        StopRoutine(self);
        j.push_back("after stop");  // the step finishes
        co_await engine::NextFrame{};
        j.push_back("resumed");  // never
    }
    Routine StopsEverythingOfItsObject(Journal& j) {
        co_await engine::NextFrame{};
        StopAllRoutines();
        j.push_back("finished step");
        co_await engine::NextFrame{};
        j.push_back("resumed");
    }

    uint64_t started = 0;
    uint64_t resumed = 0;
    RoutineHandle self;
};

class RoutineTest : public EngineTest {
protected:
    void SetUp() override {
        LoadScene([this](Engine& e) {
            owner = &e.CreateObject("owner");
            waiter = &owner->AddComponent<Waiter>();
            other = &e.CreateObject("other");
        });
    }
    SceneObject* owner = nullptr;
    SceneObject* other = nullptr;
    Waiter* waiter = nullptr;
};

struct WaitCase {
    float seconds;
    uint64_t frames;
};

class WaitTiming : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTiming, ResumesAfterWholeFramesOfScaledTime) {
    waiter->StartRoutine(waiter->WaitThenMark(GetParam().seconds));
    backend.RunFrames(200);
    EXPECT_EQ(waiter->resumed - waiter->started, GetParam().frames);
}

// At 1/60 s a frame: 0.5 s is exactly 30 frames, never 29 or 31; a wait shorter than a frame
// (or zero) still lasts until the next frame.
INSTANTIATE_TEST_SUITE_P(AtSixtyFramesPerSecond, WaitTiming,
                         ::testing::Values(WaitCase{0.5f, 30}, WaitCase{1.0f, 60},
                                           WaitCase{0.3f, 18}, WaitCase{0.25f, 15},
                                           WaitCase{0.2f, 12}, WaitCase{0.01f, 1},
                                           WaitCase{0.0f, 1}, WaitCase{1.5f, 90}));

TEST_F(RoutineTest, WaitsOnScaledTime) {
    waiter->StartRoutine(waiter->WaitThenMark(0.5f));
    E().time().SetTimeScale(0.0f);
    backend.RunFrames(600);
    EXPECT_EQ(waiter->resumed, 0u);  // frozen
    E().time().SetTimeScale(0.5f);
    uint64_t from = E().time().FrameCount();
    backend.RunFrames(100);
    EXPECT_EQ(waiter->resumed - from, 60u);  // half speed: twice the frames

    int ticks = 0;
    E().time().SetTimeScale(0.0f);
    waiter->StartRoutine(waiter->Ticker(ticks));
    backend.RunFrames(5);
    EXPECT_EQ(ticks, 5);  // waiting for a frame ignores the time scale
}

TEST_F(RoutineTest, RunsItsFirstStepAtOnceAndResumesInStartOrder) {
    waiter->StartRoutine(waiter->Note(j, "b", 0.1f));
    waiter->StartRoutine(waiter->Note(j, "a", 0.1f));
    other->StartRoutine(waiter->Note(j, "c", 0.1f));
    EXPECT_EQ(waiter->started, 0u);
    waiter->StartRoutine(waiter->WaitThenMark(5.0f));
    EXPECT_EQ(waiter->started, E().time().FrameCount());  // before StartRoutine returned
    backend.RunFrames(6);
    EXPECT_THAT(j, ElementsAre("b", "a", "c"));
}

TEST_F(RoutineTest, StopByHandleAndStopAllOfOneObject) {
    RoutineHandle first = waiter->StartRoutine(waiter->Note(j, "first", 0.1f));
    waiter->StartRoutine(waiter->Note(j, "second", 0.1f));
    other->StartRoutine(waiter->Note(j, "elsewhere", 0.1f));
    waiter->StopRoutine(first);
    EXPECT_FALSE(E().routines().IsRunning(first));
    backend.RunFrames(10);
    EXPECT_THAT(j, ElementsAre("second", "elsewhere"));

    j.clear();
    waiter->StartRoutine(waiter->Note(j, "mine", 0.1f));
    other->StartRoutine(waiter->Note(j, "theirs", 0.1f));
    owner->StopAllRoutines();
    backend.RunFrames(10);
    EXPECT_THAT(j, ElementsAre("theirs"));
}

TEST_F(RoutineTest, StoppedDuringItsOwnStepFinishesThatStep) {
    waiter->self = waiter->StartRoutine(waiter->StopsItself(j));
    backend.RunFrames(3);
    EXPECT_THAT(j, ElementsAre("before", "after stop"));

    j.clear();
    int ticks = 0;
    waiter->StartRoutine(waiter->Ticker(ticks));
    waiter->StartRoutine(waiter->StopsEverythingOfItsObject(j));
    backend.RunFrames(5);
    EXPECT_THAT(j, ElementsAre("finished step"));
    EXPECT_EQ(ticks, 1);  // the ticker ran once before the stop in the same frame
    EXPECT_EQ(E().routines().Count(), 0u);
}

TEST_F(RoutineTest, OwnerDeactivatedOrDestroyedEndsItsRoutines) {
    int ticks = 0;
    waiter->StartRoutine(waiter->Ticker(ticks));
    backend.RunFrames(2);
    owner->SetActive(false);
    owner->SetActive(true);
    backend.RunFrames(5);
    EXPECT_EQ(ticks, 2);  // coming back does not bring the routine back

    waiter->StartRoutine(waiter->Ticker(ticks));
    owner->Destroy();
    backend.RunFrames(5);
    EXPECT_EQ(ticks, 3);  // its last step was in the frame of the destroy
    EXPECT_EQ(E().routines().Count(), 0u);
}

TEST_F(RoutineTest, MemberRoutineOwnedByAnotherObject) {
    int ticks = 0;
    // The owner is `other`; the body belongs to `waiter`, as a dispatcher runs a screen's routine.
    other->StartRoutine(waiter->Ticker(ticks));
    owner->StopAllRoutines();
    backend.RunFrames(3);
    EXPECT_EQ(ticks, 3);
    other->StopAllRoutines();
    backend.RunFrames(3);
    EXPECT_EQ(ticks, 3);

    // When the body's component goes, the routine goes with it rather than run on a dead object.
    other->StartRoutine(waiter->Ticker(ticks));
    owner->Destroy();
    backend.RunFrames(3);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(E().routines().Count(), 0u);
}

class EndOfFrameWaiter : public engine::Component {
public:
    explicit EndOfFrameWaiter(Journal& j) : j_(j) {}
    void OnFrame() override {
        j_.push_back("frame");
        if (!started_) {
            started_ = true;
            StartRoutine(TwiceAtEnd());
        }
    }
    Routine TwiceAtEnd() {
        co_await engine::EndOfFrame{};
        j_.push_back("end 1");
        co_await engine::EndOfFrame{};
        j_.push_back("end 2");
    }

private:
    Journal& j_;
    bool started_ = false;
};

TEST_F(EngineTest, EndOfFrameResumesAfterTheFrameAndAgainNextFrame) {
    LoadScene([&](Engine& e) { e.CreateObject("w").AddComponent<EndOfFrameWaiter>(j); });
    backend.RunFrame();
    EXPECT_THAT(j, ElementsAre("frame", "end 1", "frame", "end 2"));
}

}  // namespace
