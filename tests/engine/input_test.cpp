// Pointer, back-key and touch input: what game code sees in each frame.
#include <gtest/gtest.h>

#include "engine_fixture.h"

using engine::HeadlessBackend;
using engine::HeadlessOptions;
using engine::Vec2;
using enginetest::EngineTest;

namespace {

// Queues pointer, touch and back-key events on a headless backend, runs frames and compares what
// Input then reports. An event shows up only after the next frame has run, and the press, release
// and back flags last for that one frame, so each check describes the latest RunFrame. Most tests
// share the fixture's desktop engine, while the touch test builds a mobile backend of its own. The
// three flags are independent: one frame can report a press and a release together.
struct PointerState {
    bool pressed;
    bool held;
    bool released;
};

// The trace label is added to any failure, so a test that calls this after several frames shows
// which frame went wrong. The checks are EXPECT, so one wrong flag does not hide the other two.
void ExpectPointer(const engine::Input& in, PointerState want, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(in.PointerPressed(), want.pressed);
    EXPECT_EQ(in.PointerHeld(), want.held);
    EXPECT_EQ(in.PointerReleased(), want.released);
}

void ExpectAt(Vec2 actual, Vec2 want) {
    EXPECT_FLOAT_EQ(actual.x, want.x);
    EXPECT_FLOAT_EQ(actual.y, want.y);
}

TEST_F(EngineTest, PressHoldReleaseEachLastOneFrame) {
    const engine::Input& in = E().input();
    backend.Press({100, 200});
    backend.RunFrame();
    ExpectPointer(in, {true, true, false}, "press frame");
    ExpectAt(in.PointerPosition(), {100, 200});

    backend.Move({150, 250});
    backend.RunFrame();
    ExpectPointer(in, {false, true, false}, "held and dragged");
    ExpectAt(in.PointerPosition(), {150, 250});

    backend.RunFrame();
    ExpectPointer(in, {false, true, false}, "held, no events");

    backend.Release();
    backend.RunFrame();
    ExpectPointer(in, {false, false, true}, "release frame");
    ExpectAt(in.PointerPosition(), {150, 250});  // released where the finger last was

    backend.RunFrame();
    ExpectPointer(in, {false, false, false}, "after release");
}

TEST_F(EngineTest, PressAndReleaseInOneFrameGiveBothFlags) {
    const engine::Input& in = E().input();
    backend.Press({10, 20});
    backend.Release();
    backend.RunFrame();
    // Held describes the end of the frame, so a tap that begins and ends before the frame gives
    // pressed and released without held.
    ExpectPointer(in, {true, false, true}, "tap frame");
    backend.RunFrame();
    ExpectPointer(in, {false, false, false}, "next frame");
}

TEST_F(EngineTest, ReleaseThenPressInOneFrameKeepsThePointerDown) {
    const engine::Input& in = E().input();
    backend.Press({10, 20});
    backend.RunFrame();
    backend.Release();
    backend.Press({300, 400});
    backend.RunFrame();
    // The pointer enters this frame held from the one before. The release and the new press each
    // set their flag, and the press comes last, so the pointer ends the frame down at its new
    // place.
    ExpectPointer(in, {true, true, true}, "re-press frame");
    ExpectAt(in.PointerPosition(), {300, 400});
}

// A second finger going down (a press while held) is not the primary pointer: it neither
// re-presses nor moves it, and the UI does not see it either.
TEST_F(EngineTest, PressWhileHeldIsIgnored) {
    // Not const, unlike in the other tests, because the releases below are queued straight on
    // Input to give each its own position.
    engine::Input& in = E().input();
    backend.Press({10, 20});
    backend.RunFrame();
    backend.Press({500, 600});
    backend.RunFrame();
    ExpectPointer(in, {false, true, false}, "second press");
    ExpectAt(in.PointerPosition(), {10, 20});
    // The list covers one frame only: the first press has gone from it and the ignored one was
    // never added.
    EXPECT_TRUE(in.FrameEvents().empty());

    // The first release lifts the pointer and sets its position to (30, 40). The second finds it
    // already up and adds neither an event nor a position, so the list holds one entry, not two.
    in.QueueRelease({30, 40});
    in.QueueRelease({50, 60});  // the pointer is already up: not the primary's
    backend.RunFrame();
    ExpectPointer(in, {false, false, true}, "release");
    ExpectAt(in.PointerPosition(), {30, 40});
    ASSERT_EQ(in.FrameEvents().size(), 1u);
    EXPECT_EQ(in.FrameEvents()[0].kind, engine::PointerEventKind::Release);
}

TEST_F(EngineTest, PointerPositionFollowsMovesWithoutAPress) {
    backend.Move({1, 2});
    // Both moves fall in one frame, and the later one decides the position.
    backend.Move({3, 4});
    backend.RunFrame();
    ExpectAt(E().input().PointerPosition(), {3, 4});
    ExpectPointer(E().input(), {false, false, false}, "hover");
}

TEST_F(EngineTest, BackKeyIsReleasedForOneFrame) {
    backend.Back();
    EXPECT_FALSE(E().input().BackReleased());  // queued, not yet sampled
    backend.RunFrame();
    EXPECT_TRUE(E().input().BackReleased());
    backend.RunFrame();
    EXPECT_FALSE(E().input().BackReleased());
}

// Game code reads input in its per-frame step; it must see the state of its own frame.
TEST_F(EngineTest, PerFrameStepSeesThisFramesPress) {
    struct Reader : engine::Component {
        int presses = 0;
        // Counts the frames in which the flag is set, not the events. One press over three frames
        // must add 1 + 0 + 0; a flag that stayed set would give 3, and one set only after this
        // step and cleared by the next would give 0.
        void OnFrame() override { presses += GetEngine().input().PointerPressed() ? 1 : 0; }
    };
    Reader* reader = nullptr;
    LoadScene([&](engine::Engine& e) { reader = &e.CreateObject("r").AddComponent<Reader>(); });
    backend.Press({1, 1});
    backend.RunFrames(3);
    EXPECT_EQ(reader->presses, 1);
}

TEST(MobileInput, FirstTouchAndTouchCountFollowTheFinger) {
    HeadlessOptions options;
    options.mobile = true;
    // The mobile option is passed when the backend is constructed, so the fixture's ready-made
    // desktop backend cannot serve here.
    HeadlessBackend phone(options);
    const engine::Input& in = phone.engine().input();
    EXPECT_TRUE(in.IsMobilePlatform());
    EXPECT_TRUE(phone.engine().capabilities().mobile);
    phone.RunFrame();
    EXPECT_EQ(in.TouchCount(), 0);

    phone.Press({40, 50});
    phone.RunFrame();
    EXPECT_EQ(in.TouchCount(), 1);
    ExpectAt(in.FirstTouchPosition(), {40, 50});

    phone.Move({60, 70});
    phone.RunFrame();
    EXPECT_EQ(in.TouchCount(), 1);
    ExpectAt(in.FirstTouchPosition(), {60, 70});

    phone.Release();
    phone.RunFrame();
    EXPECT_EQ(in.TouchCount(), 0);
    ExpectAt(in.FirstTouchPosition(), {60, 70});  // where it was last
}

TEST_F(EngineTest, DesktopHasNoTouches) {
    EXPECT_FALSE(E().input().IsMobilePlatform());
    backend.Press({40, 50});
    backend.RunFrame();
    // Shows that the press did arrive, so the touch count of zero below cannot come from a lost
    // event.
    EXPECT_TRUE(E().input().PointerHeld());
    EXPECT_EQ(E().input().TouchCount(), 0);
}

}  // namespace
