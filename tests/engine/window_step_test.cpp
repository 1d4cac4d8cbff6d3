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

}  // namespace
