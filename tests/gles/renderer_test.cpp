// The GLES renderer on an offscreen Mesa context: UI colours, text, a lit cube, the services'
// screens and the read-back frame's row order. Skipped where no GLES 3 context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/headless/headless.h"
#include "pixels.h"
#include "platform/camera.h"
#include "platform/local_services.h"
#include "platform/log.h"

using engine::Color;
using engine::Engine;
using engine::Picture;
using engine::Rect;
using engine::SceneObject;
using engine::UiImage;
using engine::UiRect;
using engine::UiText;

using pixeltest::At;
using pixeltest::Near;
using pixeltest::Pixel;

namespace {

constexpr int kWidth = 180;  // a quarter of the reference width: 0.25 pixels per canvas unit
constexpr int kHeight = 320;
constexpr Color kSky{0.0f, 0.0f, 1.0f, 1.0f};

// One offscreen GLES 3 context for the whole run.
class OffscreenContext {
public:
    static OffscreenContext& Get() {
        static OffscreenContext context;
        return context;
    }
    // Current again, since another test may have made and dropped its own.
    bool Ready() { return ready_ && context_.MakeCurrent(); }
    const std::string& Why() const { return why_; }

private:
    OffscreenContext() { ready_ = context_.Open(kWidth, kHeight, why_); }

    engine::OffscreenGlContext context_;
    bool ready_ = false;
    std::string why_;
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OffscreenContext::Get().Ready()) GTEST_SKIP() << OffscreenContext::Get().Why();
        backend_ = std::make_unique<engine::HeadlessBackend>(Options());
        engine().look().sky = kSky;
        assets_ = std::make_unique<engine::FolderResources>(AssetsRoot());
        renderer_ = std::make_unique<engine::GlesRenderer>(*assets_);
        engine().SetRenderer(renderer_.get());
    }
    void TearDown() override {
        if (backend_) engine().SetRenderer(nullptr);
    }
    // The build's assets: the cut font at fonts/ui.ttf.
    virtual std::string AssetsRoot() const { return engine::AssetsBesideExecutable(); }
    static engine::HeadlessOptions Options() {
        engine::HeadlessOptions options;
        options.screen = {kWidth, kHeight, 1.0f};
        return options;
    }
    Engine& engine() { return backend_->engine(); }

    SceneObject& Canvas() { return engine().CreateObject("canvas"); }
    // An element stretched between anchor fractions of the canvas.
    SceneObject& Element(SceneObject& canvas, engine::Vec2 min, engine::Vec2 max) {
        if (!canvas.GetComponent<engine::UiCanvas>()) canvas.AddComponent<engine::UiCanvas>();
        SceneObject& o = canvas.CreateChild("element");
        UiRect& rect = o.AddComponent<UiRect>();
        rect.anchorMin = min;
        rect.anchorMax = max;
        rect.sizeDelta = {0, 0};
        return o;
    }
    Picture Draw() {
        backend_->RunFrame();
        return renderer_->ReadFrame();
    }

    std::unique_ptr<engine::HeadlessBackend> backend_;
    std::unique_ptr<engine::FolderResources> assets_;
    std::unique_ptr<engine::GlesRenderer> renderer_;
};

TEST_F(RendererTest, FullScreenImageReadsBackInItsColour) {
    SceneObject& canvas = Canvas();
    Element(canvas, {0, 0}, {1, 1}).AddComponent<UiImage>().color = {1, 0, 0, 1};
    const Picture p = Draw();
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    ASSERT_EQ(p.rgba.size(), static_cast<size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; y += 7) {
        for (int x = 0; x < kWidth; x += 5) {
            const Pixel px = At(p, x, y);
            ASSERT_TRUE(Near(px, {1, 0, 0, 1}) && px.a == 255) << x << "," << y;
        }
    }
    EXPECT_GE(renderer_->DrawCalls(), 1);
}

TEST_F(RendererTest, RowsRunFromTheTop) {
    SceneObject& canvas = Canvas();
    Element(canvas, {0, 0.5f}, {1, 1}).AddComponent<UiImage>().color = {0, 1, 0, 1};
    const Picture p = Draw();
    EXPECT_TRUE(Near(At(p, kWidth / 2, 0), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(p, kWidth / 2, kHeight / 2 - 2), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(p, kWidth / 2, kHeight / 2 + 2), kSky));
    EXPECT_TRUE(Near(At(p, kWidth / 2, kHeight - 1), kSky));
}

// A label in a 480 x 200 box at the canvas centre (120 x 50 pixels).
TEST_F(RendererTest, TextDrawsInsideItsRectOnly) {
    SceneObject& canvas = Canvas();
    SceneObject& label = Element(canvas, {0.5f, 0.5f}, {0.5f, 0.5f});
    label.GetComponent<UiRect>()->sizeDelta = {480, 200};
    UiText& text = label.AddComponent<UiText>();
    text.text = "Ivo\nrela";
    text.fontSize = 60;
    text.color = {1, 1, 1, 1};
    // Odd elements beside it: an empty label and a rect of no size.
    Element(canvas, {0, 0}, {1, 1}).AddComponent<UiText>().text = "";
    Element(canvas, {0.2f, 0.2f}, {0.2f, 0.2f}).AddComponent<UiImage>().color = {1, 0, 0, 1};
    const Picture p = Draw();
    const Rect box{(kWidth - 120) / 2.0f, (kHeight - 50) / 2.0f, 120, 50};  // pixels, from the top
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (Near(At(p, x, y), kSky, 0)) continue;
            (box.Contains({x + 0.5f, y + 0.5f}) ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(RendererTest, CubeInFrontOfTheCameraShowsItsLitColour) {
    SceneObject& eye = engine().CreateObject("camera");
    eye.AddComponent<engine::Camera>().background = kSky;
    engine().CreateObject("sun").AddComponent<engine::Light>();  // shines along +z, at the cube
    engine().look().ambient = {0.2f, 0.2f, 0.2f, 1};
    SceneObject& cube = engine().CreateObject("cube");
    cube.SetLocalPosition({0, 0, 3});
    cube.AddComponent<engine::MeshRenderer>().material.baseColor = {0.5f, 0.2f, 0.1f, 1};
    const Picture p = Draw();
    // base x (ambient + full diffuse from a white light)
    EXPECT_TRUE(Near(At(p, kWidth / 2, kHeight / 2), {0.6f, 0.24f, 0.12f, 1}));
    for (Pixel corner : {At(p, 0, 0), At(p, kWidth - 1, 0), At(p, 0, kHeight - 1),
                         At(p, kWidth - 1, kHeight - 1)}) {
        EXPECT_TRUE(Near(corner, kSky));
    }
}

TEST_F(RendererTest, AlertButtonsAreDrawnWhereTheyAnswer) {
    engine().services().ShowAlert("Title", "Message", "No", "Yes", [](int) {});
    const Picture p = Draw();
    // Button 0's strip is 0.40 to 0.46 of the height from the bottom; its centre is a label-free
    // spot near the strip's left end.
    const int x = static_cast<int>(0.12f * kWidth) + 2;
    const int y = kHeight - 1 - static_cast<int>(0.43f * kHeight);
    ASSERT_EQ(engine().services().Local()->AlertButtonAt({static_cast<float>(x), 0.43f * kHeight}),
              0);
    EXPECT_TRUE(Near(At(p, x, y), {0.25f, 0.45f, 0.85f, 1}, 4));
    // Outside the box the scene shows dimmed.
    const Pixel dimmed = At(p, 2, 2);
    EXPECT_LT(dimmed.b, 255);
    EXPECT_GT(dimmed.b, 0);
}

class MissingFontTest : public RendererTest {
protected:
    std::string AssetsRoot() const override { return "/nonexistent"; }
};

TEST_F(MissingFontTest, LogsOnceAndDrawsNoText) {
    engine::LogCapture log;
    SceneObject& canvas = Canvas();
    Element(canvas, {0, 0}, {1, 1}).AddComponent<UiText>().text = "no font";
    Picture p = Draw();
    p = Draw();
    EXPECT_EQ(log.Count("font"), 1u);
    for (int y = 0; y < kHeight; y += 3) {
        for (int x = 0; x < kWidth; x += 3) ASSERT_TRUE(Near(At(p, x, y), kSky, 0));
    }
}

}  // namespace
