// The GLES renderer's kept layers on the home screen, offscreen at one sample: a frame that copies
// the still layers back shows exactly the pixels of the frame drawn whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_setup.h"
#include "app/options.h"
#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/headless/headless.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

// The daily reward panel opens three seconds after the home screen and pops in for a few frames.
constexpr int kBeforeThePanel = 170;
constexpr int kFramesWatched = 40;

class LayerCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!context_.Open(180, 320, why)) GTEST_SKIP() << why;
        ivorela::Options options;
        options.mode = ivorela::RunMode::Demo;
        game_ = ivorela::MakeHeadlessGame(options, false, why).backend;
        ASSERT_TRUE(game_) << why;
        game_->engine().LoadSceneAsync(0);
        game_->RunFrames(kBeforeThePanel);
        for (engine::GlesRenderer* r : {&cached_, &whole_}) r->SetSoftwareSamples(1);
        whole_.SetLayerCache(false);
        game_->engine().SetRenderer(&cached_);
    }
    void TearDown() override {
        if (game_) game_->engine().SetRenderer(nullptr);
    }
    struct Copied {
        bool layers = false;  // the home screen's
        bool shapes = false;  // and the leading shapes of the panel's layer (its dimming)
    };
    // One frame of the game, drawn by the renderer that keeps layers; then the same state drawn
    // whole. What the frame copied back instead of drawing it.
    Copied FrameMatches(int frame) {
        const int drawn = cached_.FramesDrawn();
        game_->RunFrame();
        whole_.DrawFrame(game_->engine());
        const engine::Picture cached = cached_.ReadFrame(), whole = whole_.ReadFrame();
        EXPECT_FALSE(whole.Empty());
        EXPECT_TRUE(cached.rgba == whole.rgba) << "frame " << frame;
        const bool copied = cached_.FramesDrawn() > drawn && cached_.LayersCopied() > 0;
        return {copied, copied && cached_.ShapesCopied() > 0};
    }

    engine::QuietLog quiet_;
    engine::OffscreenGlContext context_;
    engine::FolderResources resources_{engine::AssetsBesideExecutable()};
    engine::GlesRenderer cached_{resources_}, whole_{resources_};
    std::unique_ptr<engine::HeadlessBackend> game_;
};

// The panel popping in and settling, the diamonds' count under it changed to another of the same
// length mid-way (that frame cannot copy the home screen back; the next ones can again, with the
// panel's dimming once it is still), and the panel closed with the back key.
TEST_F(LayerCacheTest, CopiedLayersDrawThePixelsOfTheWholeFrame) {
    engine::SceneObject* diamonds = game_->engine().FindObject("TotalDiamond");
    ASSERT_NE(diamonds, nullptr);
    int copied = 0, dimmed = 0;
    for (int frame = 0; frame < kFramesWatched; ++frame) {
        if (frame == 16) diamonds->GetComponent<engine::UiText>()->text = "7";
        if (frame == kFramesWatched - 4) game_->Back();
        const Copied back = FrameMatches(frame);
        if (frame == 16) {
            EXPECT_FALSE(back.layers) << "the home screen changed under the panel";
        }
        copied += back.layers ? 1 : 0;
        dimmed += back.shapes ? 1 : 0;
    }
    EXPECT_GE(copied, 8) << "the pop-in's frames copy the home screen back";
    EXPECT_GE(dimmed, 8) << "and the panel's dimming over it";
}

}  // namespace
