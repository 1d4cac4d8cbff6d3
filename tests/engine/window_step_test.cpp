// The windowed frame's step presents only what is new: a screen that still shows the picture is
// left alone, so an idle screen costs no drawing.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/window.h"

namespace {

class CountingWindow : public engine::Window {
public:
    void Poll(engine::Engine&) override {}
    void Present() override { ++presented; }
    bool ShouldClose() const override { return false; }
    engine::Screen FramebufferScreen() const override { return {}; }
    engine::Capabilities GetCapabilities() const override { return {}; }
    int presented = 0;
};

// A renderer whose pictures are new on the frames the test says.
class ScriptedRenderer : public engine::Renderer {
public:
    void DrawFrame(engine::Engine&) override { ++drawn; }
    engine::Picture ReadFrame() override { return {}; }
    bool TakeNewPicture() override {
        const bool fresh = fresh_;
        fresh_ = false;
        return fresh;
    }
    void Shows(bool fresh) { fresh_ = fresh; }
    int drawn = 0;

private:
    bool fresh_ = false;
};

TEST(WindowStep, PresentsOnlyTheFramesWithANewPicture) {
    engine::Engine e;
    CountingWindow window;
    constexpr float kStep = 1.0f / 60.0f;
    ASSERT_TRUE(engine::StepWindowFrame(e, window, kStep));
    EXPECT_EQ(window.presented, 1) << "without a renderer every frame is presented";

    ScriptedRenderer renderer;
    e.SetRenderer(&renderer);
    const bool fresh[] = {true, false, false, true, false};
    int expected = window.presented;
    for (bool isNew : fresh) {
        renderer.Shows(isNew);
        ASSERT_TRUE(engine::StepWindowFrame(e, window, kStep));
        expected += isNew ? 1 : 0;
        EXPECT_EQ(window.presented, expected);
    }
    EXPECT_EQ(renderer.drawn, 5) << "every frame still asks the renderer";
    e.SetRenderer(nullptr);
}

// A shown frame owing three steps: one that asks for a scene is its last, and the next shown
// frame builds it first, with the steps left; the picture is still drawn each shown frame.
TEST(WindowStep, AStepThatBuildsOrAsksForASceneEndsTheShownFrame) {
    engine::Engine e;
    CountingWindow window;
    ScriptedRenderer renderer;
    e.SetRenderer(&renderer);
    int builds = 0;
    e.RegisterScene(0, [&builds](engine::Engine&) { ++builds; });
    e.LoadSceneAsync(0);
    constexpr float kStep = 1.0f / 60.0f;
    ASSERT_TRUE(engine::StepWindowFrame(e, window, kStep));
    e.PostCallback([&e] { e.LoadSceneAsync(0); });
    struct Shown {
        float owed;
        uint64_t steps;
        int builds;
    };
    const Shown shown[] = {
        {3 * kStep, 1, 1},  // the callback asks for the scene: the frame ends there
        {kStep, 3, 2},      // the build, then the two steps owed
        {kStep, 1, 2},
    };
    for (const Shown& s : shown) {
        const uint64_t before = e.time().FrameCount();
        const int drawn = renderer.drawn;
        ASSERT_TRUE(engine::StepWindowFrame(e, window, s.owed));
        EXPECT_EQ(e.time().FrameCount() - before, s.steps);
        EXPECT_EQ(builds, s.builds);
        EXPECT_EQ(renderer.drawn, drawn + 1);
    }
    e.SetRenderer(nullptr);
}

}  // namespace
