// The GLES renderer on an offscreen Mesa context: UI colours, text, a lit cube, the services'
// screens and the read-back frame's row order. Skipped where no GLES 3 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
using engine::UiButton;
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
        engine::HeadlessOptions options;
        options.screen = ScreenSize();
        backend_ = std::make_unique<engine::HeadlessBackend>(options);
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
    virtual engine::Screen ScreenSize() const { return {kWidth, kHeight, 1.0f}; }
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
    // Two large white labels of the same text, one in each half; `lower` sets the lower one.
    template <typename Set>
    void TwoLabels(SceneObject& canvas, const char* text, Set lower) {
        for (int half = 0; half < 2; ++half) {
            SceneObject& o = Element(canvas, {0.0f, half * 0.5f}, {1.0f, half * 0.5f + 0.5f});
            UiText& label = o.AddComponent<UiText>();
            label.text = text;
            label.fontSize = 120;
            label.color = {1, 1, 1, 1};
            if (half == 0) lower(label);
        }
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

// The leaderboards screen draws "Watch" on the boards that have a run to watch, where a tap
// finds it, and on no other.
TEST_F(RendererTest, WatchControlsAreDrawnWhereTheyAnswer) {
    engine::LocalServices& local = *engine().services().Local();
    engine::LocalServicesState state = local.State();
    state.signedIn = true;
    local.SetState(state);
    local.SetWatch([](const std::string& board) { return board == "City Light"; },
                   [](const std::string&) {});
    engine().services().ShowLeaderboardScreen();
    const Picture p = Draw();
    for (size_t row = 0; row < 3; ++row) {
        const Rect watch = local.WatchControl(row);
        // Inside the control, left of its label.
        const engine::Vec2 spot{watch.x + watch.width * 0.1f, watch.y + watch.height * 0.5f};
        const Pixel px = At(p, static_cast<int>(spot.x), kHeight - 1 - static_cast<int>(spot.y));
        const bool blue = px.b > px.r + 60;
        EXPECT_EQ(blue, row == 1) << row << ": " << pixeltest::Describe(px);
        EXPECT_EQ(local.WatchControlAt(watch.Center()), row == 1 ? 1 : -1) << row;
    }
}

TEST_F(RendererTest, AlertButtonsAreDrawnWhereTheyAnswer) {
    engine().services().ShowAlert("Title", "Message", "No", "Yes", [](int) {});
    const Picture p = Draw();
    // Each button's strip is 0.40 to 0.46 of the height from the bottom; near each strip's
    // outer end is a label-free spot. The box around them is the game's windows' violet.
    const int y = kHeight - 1 - static_cast<int>(0.43f * kHeight);
    for (int button = 0; button < 2; ++button) {
        const int x = button == 0 ? static_cast<int>(0.12f * kWidth) + 2
                                  : static_cast<int>(0.88f * kWidth) - 2;
        ASSERT_EQ(
            engine().services().Local()->AlertButtonAt({static_cast<float>(x), 0.43f * kHeight}),
            button);
        const Pixel px = At(p, x, y);
        EXPECT_LT(std::min({px.r, px.g, px.b}), 160) << button << ": " << pixeltest::Describe(px);
        EXPECT_GT(std::max({px.r, px.g, px.b}) - std::min({px.r, px.g, px.b}), 60) << button;
    }
    const Pixel box = At(p, kWidth / 2, kHeight - 1 - static_cast<int>(0.55f * kHeight));
    EXPECT_GT(box.b, 80) << pixeltest::Describe(box);
    EXPECT_GT(box.b, box.r + 40) << pixeltest::Describe(box);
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

// Pixels of a picture whose red, green and blue all pass `keep`, in a rectangle from the top.
template <typename Keep>
int Count(const Picture& p, int x0, int y0, int x1, int y1, Keep keep) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += keep(At(p, x, y)) ? 1 : 0;
    }
    return n;
}

TEST_F(RendererTest, BoldTextIsHeavierThanRegular) {
    SceneObject& canvas = Canvas();
    TwoLabels(canvas, "Ilo8", [](UiText& t) { t.bold = true; });
    const Picture p = Draw();
    auto lit = [](Pixel px) { return px.r > 128; };
    const int regular = Count(p, 0, 0, kWidth, kHeight / 2, lit);
    const int bold = Count(p, 0, kHeight / 2, kWidth, kHeight, lit);
    EXPECT_GT(regular, 200);
    EXPECT_GT(bold, regular * 5 / 4) << "regular " << regular << ", bold " << bold;
}

// White on white reads only by its rim; dark text gets no dark smear.
TEST_F(RendererTest, AnOutlinedWhiteLabelOverWhiteHasADarkRim) {
    SceneObject& canvas = Canvas();
    Element(canvas, {0, 0}, {1, 1}).AddComponent<UiImage>().color = {1, 1, 1, 1};
    TwoLabels(canvas, "88", [](UiText& t) { t.outline = {0, 0, 0, 1}; });
    const Picture p = Draw();
    auto dark = [](Pixel px) { return px.r < 100 && px.g < 100 && px.b < 100; };
    EXPECT_EQ(Count(p, 0, 0, kWidth, kHeight / 2, dark), 0);
    EXPECT_GT(Count(p, 0, kHeight / 2, kWidth, kHeight, dark), 100);
}

// Glyphs reach the atlas the first time they are drawn; text whose glyphs were all drawn
// before, changed or not, uploads nothing.
TEST_F(RendererTest, TextUploadsOnlyGlyphsNotDrawnBefore) {
    SceneObject& canvas = Canvas();
    UiText& label = Element(canvas, {0, 0}, {1, 1}).AddComponent<UiText>();
    label.text = "12";
    label.bold = true;
    label.outline = {0, 0, 0, 1};
    Draw();
    int uploads = renderer_->TextureUploads();
    EXPECT_GE(uploads, 1);
    Draw();
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), uploads) << "the same text again";
    label.text = "345 Key Shop";
    label.bold = false;
    Draw();
    EXPECT_GT(renderer_->TextureUploads(), uploads) << "new glyphs";
    uploads = renderer_->TextureUploads();
    Draw();
    label.text = "Shop Key 543";
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), uploads) << "changed text of glyphs drawn before";
}

// A cube turned about the view axis: its slanted edges are smoothed by the samples, so some
// pixels along a row through it lie between the cube's colour and the sky.
TEST_F(RendererTest, SlantedSceneEdgesAreAntialiased) {
    if (renderer_->Samples() <= 1) Draw();
    SceneObject& eye = engine().CreateObject("camera");
    eye.AddComponent<engine::Camera>().background = {0, 0, 0, 1};
    engine().look().ambient = {1, 1, 1, 1};
    SceneObject& cube = engine().CreateObject("cube");
    cube.SetLocalPosition({0, 0, 3});
    cube.SetLocalRotation(engine::Quat::AxisAngle({0, 0, 1}, 20.0f));
    cube.AddComponent<engine::MeshRenderer>().material.baseColor = {1, 1, 1, 1};
    const Picture p = Draw();
    if (renderer_->Samples() <= 1) GTEST_SKIP() << "the context has no multisampling";
    int between = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y) {
        between += Count(p, 0, y, kWidth, y + 1, [](Pixel px) { return px.r > 30 && px.r < 200; });
    }
    EXPECT_GT(between, 20);
}

// On a software rasterizer the scene is drawn with the samples asked for there; the full four
// stay until then (the screenshots' frame).
TEST_F(RendererTest, ASoftwareRasterizerDrawsTheSceneWithItsOwnSamples) {
    engine().CreateObject("camera").AddComponent<engine::Camera>();
    Draw();
    if (!renderer_->SoftwareRasterizer()) GTEST_SKIP() << "the context is no software rasterizer";
    const int full = renderer_->Samples();
    renderer_->SetSoftwareSamples(1);
    Draw();
    EXPECT_EQ(renderer_->Samples(), 1);
    EXPECT_TRUE(renderer_->TakeNewPicture()) << "the frame is drawn again with them";
    renderer_->SetSoftwareSamples(4);
    Draw();
    EXPECT_EQ(renderer_->Samples(), full);
}

// On a software rasterizer the frame is drawn at the share of its size asked for there; a
// settled picture is drawn at the whole size, as are the frames after the share goes back to 1.
TEST_F(RendererTest, ASoftwareRasterizerDrawsAtItsOwnScale) {
    Element(Canvas(), {0, 0}, {1, 1}).AddComponent<UiImage>().color = {1, 0, 0, 1};
    Draw();
    if (!renderer_->SoftwareRasterizer()) GTEST_SKIP() << "the context is no software rasterizer";
    renderer_->SetSoftwareRenderScale(0.5f);
    const Picture half = Draw();
    EXPECT_EQ(half.width, kWidth / 2);
    EXPECT_EQ(half.height, kHeight / 2);
    EXPECT_TRUE(Near(At(half, kWidth / 4, kHeight / 4), {1, 0, 0, 1}));
    const Picture settled = renderer_->ReadSettledFrame(engine());
    EXPECT_EQ(settled.width, kWidth);
    EXPECT_EQ(settled.height, kHeight);
    renderer_->SetSoftwareRenderScale(1.0f);
    EXPECT_EQ(Draw().width, kWidth);
}

// A full-width button over the canvas's middle: held, it is drawn smaller and darker; moved
// off, or let go, it is drawn as before.
TEST_F(RendererTest, AHeldButtonIsDrawnSmallerAndDarker) {
    SceneObject& canvas = Canvas();
    SceneObject& o = Element(canvas, {0.1f, 0.4f}, {0.9f, 0.6f});
    o.AddComponent<UiImage>().color = {1, 0, 0, 1};
    o.AddComponent<UiButton>().Bind("Test.Press()", [] {});
    const int edgeX = static_cast<int>(0.1f * kWidth) + 2, middleY = kHeight / 2;
    auto edge = [&](const Picture& p) { return At(p, edgeX, middleY); };
    auto middle = [&](const Picture& p) { return At(p, kWidth / 2, middleY); };
    EXPECT_TRUE(Near(edge(Draw()), {1, 0, 0, 1}));
    backend_->Press({kWidth * 0.5f, kHeight * 0.5f});
    Picture p = Draw();
    EXPECT_TRUE(Near(edge(p), kSky)) << pixeltest::Describe(edge(p));
    EXPECT_GT(middle(p).r, 150);
    EXPECT_LT(middle(p).r, 240);
    backend_->Move({2, 2});
    EXPECT_TRUE(Near(middle(Draw()), {1, 0, 0, 1})) << "off the button it would not click";
    backend_->Move({kWidth * 0.5f, kHeight * 0.5f});
    EXPECT_FALSE(Near(middle(Draw()), {1, 0, 0, 1}));
    backend_->Release();
    p = Draw();
    EXPECT_TRUE(Near(edge(p), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(middle(p), {1, 0, 0, 1}));
}

// A pop-in panel is drawn small and faint as it opens and whole a moment later, each time.
TEST_F(RendererTest, APopInPanelGrowsAndFadesInEachTimeItOpens) {
    SceneObject& canvas = Canvas();
    SceneObject& panel = Element(canvas, {0.1f, 0.1f}, {0.9f, 0.9f});
    panel.GetComponent<UiRect>()->popIn = true;
    SceneObject& face = panel.CreateChild("face");
    UiRect& fill = face.AddComponent<UiRect>();
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    fill.sizeDelta = {0, 0};
    face.AddComponent<UiImage>().color = {1, 0, 0, 1};
    const int edgeX = static_cast<int>(0.1f * kWidth) + 3;
    for (int opening = 0; opening < 2; ++opening) {
        panel.SetActive(true);
        Draw();
        const Picture early = Draw();
        EXPECT_TRUE(Near(At(early, edgeX, kHeight / 2), kSky)) << opening;
        EXPECT_FALSE(Near(At(early, kWidth / 2, kHeight / 2), {1, 0, 0, 1})) << opening;
        for (int frame = 0; frame < 15; ++frame) backend_->RunFrame();
        const Picture late = Draw();
        EXPECT_TRUE(Near(At(late, edgeX, kHeight / 2), {1, 0, 0, 1})) << opening;
        EXPECT_TRUE(Near(At(late, kWidth / 2, kHeight / 2), {1, 0, 0, 1})) << opening;
        panel.SetActive(false);
        Draw();
    }
}

// The picture taken as a screen opens shows it as it will settle: the panel whole and the
// counting number at its value, the same pixels a player sees a moment later, while the
// screen itself goes on from the opening's first step.
TEST_F(RendererTest, ASettledPictureShowsTheOpeningScreenWhole) {
    SceneObject& canvas = Canvas();
    SceneObject& panel = Element(canvas, {0.1f, 0.1f}, {0.9f, 0.9f});
    panel.GetComponent<UiRect>()->popIn = true;
    panel.AddComponent<UiImage>().color = {1, 0, 0, 1};
    SceneObject& number = panel.CreateChild("number");
    UiRect& place = number.AddComponent<UiRect>();
    place.anchorMin = {0, 0};
    place.anchorMax = {1, 1};
    place.sizeDelta = {0, 0};
    UiText& count = number.AddComponent<UiText>();
    count.text = "900";
    count.fontSize = 120;
    count.color = {1, 1, 1, 1};
    count.countUpSeconds = 0.5f;
    panel.SetActive(false);
    Draw();
    panel.SetActive(true);
    const Picture opening = Draw();
    const Picture settled = renderer_->ReadSettledFrame(engine());
    for (int frame = 0; frame < 60; ++frame) backend_->RunFrame();
    const Picture late = Draw();
    EXPECT_FALSE(Near(At(opening, kWidth / 2, kHeight / 4), {1, 0, 0, 1}));
    EXPECT_EQ(settled.rgba, late.rgba);
    EXPECT_NE(opening.rgba, late.rgba);
}

// A slider across the canvas: the fill reaches the value, the track goes on past it, and the
// round handle sits at the value.
TEST_F(RendererTest, AScrollBarIsDrawnAsASliderAtItsValue) {
    SceneObject& canvas = Canvas();
    SceneObject& o = Element(canvas, {0.0f, 0.45f}, {1.0f, 0.55f});
    o.AddComponent<UiImage>().color = {0.1f, 0.1f, 0.1f, 1};
    engine::UiScrollBar& bar = o.AddComponent<engine::UiScrollBar>();
    const int y = kHeight / 2;
    const float knob = kHeight * 0.05f;  // half the bar's height
    for (float value : {0.3f, 0.7f}) {
        bar.SetValue(value);
        const Picture p = Draw();
        const int at = static_cast<int>(knob + (kWidth - 2 * knob) * value);
        const Pixel handle = At(p, at + static_cast<int>(knob * 0.6f), y);
        const Pixel fill = At(p, at - static_cast<int>(knob * 1.5f), y);
        const Pixel track = At(p, at + static_cast<int>(knob * 1.5f), y);
        EXPECT_GT(handle.r, 230) << value << ": " << pixeltest::Describe(handle);
        EXPECT_GT(fill.b, fill.r + 100) << value << ": " << pixeltest::Describe(fill);
        EXPECT_LT(track.b, fill.b - 60) << value << ": " << pixeltest::Describe(track);
        // Above the thin track, beside the handle, the bar's own rectangle is not drawn.
        EXPECT_TRUE(Near(
            At(p, at + static_cast<int>(knob * 1.5f), y - static_cast<int>(knob * 0.8f)), kSky));
    }
}

// At the reference size, where the alert box's corners have a radius of 26 pixels: a point on
// the corner's diagonal inside the arc is filled, one outside it (still inside the box's
// bounds) is not; cut corners would fail the first, square ones the second.
class ReferenceSizeTest : public RendererTest {
protected:
    engine::Screen ScreenSize() const override { return {720, 1280, 1.0f}; }
};

TEST_F(ReferenceSizeTest, RoundedBoxesHaveRoundCorners) {
    engine().services().ShowAlert("Title", "Message", "No", "Yes", [](int) {});
    const Picture p = Draw();
    const float left = 0.1f * 720 - 14, top = 1280 - (0.62f * 1280), radius = 26;
    const float cx = left + radius, cy = top + radius;  // the top-left arc's centre, from the top
    auto along = [&](float k) {
        const float d = radius * k / std::sqrt(2.0f);
        return At(p, static_cast<int>(cx - d), static_cast<int>(cy - d));
    };
    // The box's violet, not the dimmed scene around it.
    auto filled = [](Pixel px) { return px.r > 20 && px.b > 70 && px.b > px.r + 40; };
    EXPECT_TRUE(filled(along(0.75f))) << pixeltest::Describe(along(0.75f));
    EXPECT_FALSE(filled(along(1.25f))) << pixeltest::Describe(along(1.25f));
    EXPECT_FALSE(filled(At(p, static_cast<int>(left) + 1, static_cast<int>(top) + 1)));
    EXPECT_TRUE(filled(At(p, static_cast<int>(left) + 3, static_cast<int>(cy + 40))));
}

}  // namespace

// A frame whose draw list is the one the screen shows is not drawn again, and nothing is new
// to present; whatever changes the picture (a colour, the services' toast, a pop-in on its way,
// the system asking for the picture again) draws it whole.
TEST_F(RendererTest, AFrameTheScreenShowsAlreadyIsNotDrawnAgain) {
    SceneObject& canvas = Canvas();
    UiImage& image = Element(canvas, {0.2f, 0.2f}, {0.8f, 0.8f}).AddComponent<UiImage>();
    image.color = {1, 0, 0, 1};
    const Picture first = Draw();
    EXPECT_TRUE(renderer_->TakeNewPicture());
    const int drawn = renderer_->FramesDrawn();
    const int calls = renderer_->DrawCalls();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Draw().rgba, first.rgba);
    EXPECT_EQ(renderer_->FramesDrawn(), drawn);
    EXPECT_FALSE(renderer_->TakeNewPicture());
    EXPECT_EQ(renderer_->DrawCalls(), calls) << "the calls of the frame shown";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a colour",
         [&] {
             image.color = {0, 1, 0, 1};
         }},
        {"a toast", [&] { engine().services().ShowToast("Saved"); }},
        {"the picture asked for again", [&] { renderer_->Invalidate(); }},
    };
    for (const Change& change : changes) {
        const int before = renderer_->FramesDrawn();
        change.make();
        Draw();
        EXPECT_EQ(renderer_->FramesDrawn(), before + 1) << change.what;
        EXPECT_TRUE(renderer_->TakeNewPicture()) << change.what;
    }
}

// A pop-in is drawn on every frame of its way in and not once it has settled; a settled picture
// read leaves the next frame to be drawn whole, as the screen shows it.
TEST_F(RendererTest, APopInIsDrawnUntilItSettles) {
    SceneObject& canvas = Canvas();
    SceneObject& panel = Element(canvas, {0.1f, 0.1f}, {0.9f, 0.9f});
    panel.GetComponent<UiRect>()->popIn = true;
    panel.AddComponent<UiImage>().color = {1, 0, 0, 1};
    panel.SetActive(false);
    Draw();
    panel.SetActive(true);
    int drawn = renderer_->FramesDrawn();
    for (int frame = 0; frame < 5; ++frame) {
        Draw();
        EXPECT_EQ(renderer_->FramesDrawn(), ++drawn) << "frame " << frame << " of the way in";
    }
    for (int frame = 0; frame < 60; ++frame) backend_->RunFrame();
    drawn = renderer_->FramesDrawn();
    const Picture settled = Draw();
    EXPECT_EQ(renderer_->FramesDrawn(), drawn);
    renderer_->ReadSettledFrame(engine());
    EXPECT_EQ(Draw().rgba, settled.rgba);
    EXPECT_EQ(renderer_->FramesDrawn(), drawn + 1) << "drawn whole after the settled picture";
}
